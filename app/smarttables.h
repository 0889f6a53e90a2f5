// Fixed tables of the S.M.A.R.T. page: nine attribute tables and the IDENTIFY word map.
// Every field is a zero-terminated Latin-1 text, numbers as decimal or hex text.
#pragma once

struct SMARTAttributeRow {
    const char *id;     // two hex digits (SMI2232AD: sequence number)
    const char *name;   // "Attribute" column text
    const char *width;  // value width in bytes (SMI2232AD: byte position in the data block)
    // Phison: the value begins at entry byte start + 1; other SMI tables: "" (the value
    // begins at entry byte 5); SMI2232AD: byte count.
    const char *start;
};

struct IdentifyWordRow {
    const char *firstWord;
    const char *label;
    const char *wordCount;
};

extern const SMARTAttributeRow PhisonS8[];
extern const int MAX_PhisonS8;
extern const SMARTAttributeRow PhisonS9[];
extern const int MAX_PhisonS9;
extern const SMARTAttributeRow PhisonS10[];
extern const int MAX_PhisonS10;
extern const SMARTAttributeRow PhisonS11[];
extern const int MAX_PhisonS11;
extern const SMARTAttributeRow PhisonS11Ex[];
extern const int MAX_PhisonS11Ex;
extern const SMARTAttributeRow SMI2246XT[];
extern const int MAX_SMI2246XT;
extern const SMARTAttributeRow SM2246[];
extern const int MAX_SM2246;
extern const SMARTAttributeRow SMI2244[];
extern const int MAX_SMI2244;
extern const SMARTAttributeRow SMI2232AD[];
extern const int MAX_SMI2232AD;
extern const IdentifyWordRow pIdentifyAA[];
extern const int MAX_Identify;
