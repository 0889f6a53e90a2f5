# Tests of this area; add targets with kw_add_qtest.
