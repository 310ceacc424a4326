/*
 * Turns a Qt key code into a Windows virtual-key number, or 0 when none fits. Letters, digits and
 * F1 to F24 come from their offset from the first key of their run; all other keys come from a
 * fixed table. The keypad flag picks the numeric-keypad number for digits and operators, and ctrl
 * and nativeKey only matter for Pause and Break.
 */
#include "app/KeyMap.h"

#include <Qt>

uint32_t virtualKeyOf(int key, bool ctrl, bool keypad, uint32_t nativeKey) {
    // Qt reports no key here, so the native keysym is the only way to recognise Break.
    if (key == 0 || key == Qt::Key_unknown) {
        constexpr uint32_t kX11Break = 0xFF6B;     // the keysym of Ctrl+Pause
        return nativeKey == kX11Break ? 0x03 : 0;  // VK_CANCEL
    }
    // Example: Key_C is Key_A plus 2, which gives 0x41 + 2 = 0x43.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + static_cast<uint32_t>(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        uint32_t digit = static_cast<uint32_t>(key - Qt::Key_0);
        // Example: 7 gives 0x67 on the keypad and 0x37 on the main row.
        return keypad ? 0x60 + digit : 0x30 + digit;
    }
    // F5 is Key_F1 plus 4, which gives 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 0x12;
    case Qt::Key_Pause: return ctrl ? 0x03 : 0x13;  // Ctrl+Break is VK_CANCEL
    case Qt::Key_Cancel: return 0x03;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Select: return 0x29;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Help: return 0x2F;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 0x5B;
    case Qt::Key_Super_R: return 0x5C;
    case Qt::Key_Menu: return 0x5D;
    // On the main row, the operators give the OEM numbers, and Plus shares 0xBB with Equal. The
    // main-row asterisk gives 0.
    case Qt::Key_Asterisk: return keypad ? 0x6A : 0;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    // When this returns 0, TKeyinEdit sends no key-down, but it still types the key's text.
    default: return 0;
    }
}
