// The white cover of a page for drives it does not serve, with its notice.
#pragma once

class QWidget;

// Made last on page, so that, shown, it lies over everything else; hidden until a page
// shows it. While it is shown, nothing under it takes the keyboard focus, so neither Tab
// nor Space reaches a control the operator cannot see.
QWidget *MakeNotServedOverlay(QWidget *page);
