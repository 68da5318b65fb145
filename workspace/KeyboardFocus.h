// Where the window system's keyboard focus is, asked of the display server
// itself. Qt's idea of the active window follows the focus events it is
// sent, and around a modal dialog that comes and goes within moments one of
// them can be lost (Qt hands a focus-in of a window the dialog blocks on to
// the dialog, which is gone by then): the server still knows where the
// keys go.
#pragma once

class QWidget;

enum class KeyboardFocus {
    Unknown, // not on X11, or the server could not be asked
    InWindow, // in the window's own native window or one inside it
    Elsewhere,
};

KeyboardFocus keyboardFocusOf(const QWidget* window);
