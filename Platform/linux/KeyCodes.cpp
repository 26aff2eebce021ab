/*
 * Translates between stored key numbers and X keysyms, and gives the text a key types and the
 * label a shortcut shows. The table rows answers keysym() and characters() and is tried first by
 * key(); keypadAliases then catches the keypad's Num Lock off keysyms. name() builds on
 * characters() and turns to names for keys whose text is empty. The tables are constant, so the
 * functions share no changing state and can be called in any order. A number or keysym without an
 * entry gives an empty result, not an error.
 */
#include "linux/KeyCodes.h"

#include <QKeySequence>

#include <algorithm>
#include <iterator>

namespace talmora::KeyCodes {

namespace {

// A row with empty characters needs an entry in names as well, or name() returns an empty string
// for that key.
struct Row
{
    quint16 key;
    // Unique within rows, because key() takes the first match; that lets key() undo keysym().
    quint32 keysym;
    // Unshifted ASCII text, never null. Keypad keys hold an empty string too, so name(83) goes on
    // to names instead of reading 1 like key 18 in the top row.
    const char *characters;
};

// Keysyms as numbers, so that this table needs no X header. Keys of a PC keyboard take the
// places of the extended Mac keyboard's: Insert is the Help key (114), then keypad Enter and the
// keypad's operators, F13 to F20, the keypad's digits and its decimal point.
constexpr Row rows[] = {
    {0, 0x61, "a"},    {1, 0x73, "s"},    {2, 0x64, "d"},    {3, 0x66, "f"},    {4, 0x68, "h"},
    {5, 0x67, "g"},    {6, 0x7a, "z"},    {7, 0x78, "x"},    {8, 0x63, "c"},    {9, 0x76, "v"},
    {11, 0x62, "b"},   {12, 0x71, "q"},   {13, 0x77, "w"},   {14, 0x65, "e"},   {15, 0x72, "r"},
    {16, 0x79, "y"},   {17, 0x74, "t"},   {18, 0x31, "1"},   {19, 0x32, "2"},   {20, 0x33, "3"},
    {21, 0x34, "4"},   {22, 0x36, "6"},   {23, 0x35, "5"},   {24, 0x3d, "="},   {25, 0x39, "9"},
    {26, 0x37, "7"},   {27, 0x2d, "-"},   {28, 0x38, "8"},   {29, 0x30, "0"},   {30, 0x5d, "]"},
    {31, 0x6f, "o"},   {32, 0x75, "u"},   {33, 0x5b, "["},   {34, 0x69, "i"},   {35, 0x70, "p"},
    {36, 0xff0d, ""},  {37, 0x6c, "l"},   {38, 0x6a, "j"},   {39, 0x27, "'"},   {40, 0x6b, "k"},
    {41, 0x3b, ";"},   {42, 0x5c, "\\"},  {43, 0x2c, ","},   {44, 0x2f, "/"},   {45, 0x6e, "n"},
    {46, 0x6d, "m"},   {47, 0x2e, "."},   {48, 0xff09, ""},  {49, 0x20, " "},   {50, 0x60, "`"},
    {51, 0xff08, ""},  {53, 0xff1b, ""},  {54, 0xffec, ""},  {55, 0xffeb, ""},  {56, 0xffe1, ""},
    {57, 0xffe5, ""},  {58, 0xffe9, ""},  {59, 0xffe3, ""},  {60, 0xffe2, ""},  {61, 0xffea, ""},
    {62, 0xffe4, ""},  {96, 0xffc2, ""},  {97, 0xffc3, ""},  {98, 0xffc4, ""},  {99, 0xffc0, ""},
    {100, 0xffc5, ""}, {101, 0xffc6, ""}, {103, 0xffc8, ""}, {109, 0xffc7, ""}, {111, 0xffc9, ""},
    {115, 0xff50, ""}, {116, 0xff55, ""}, {117, 0xffff, ""}, {118, 0xffc1, ""}, {119, 0xff57, ""},
    {120, 0xffbf, ""}, {121, 0xff56, ""}, {122, 0xffbe, ""}, {123, 0xff51, ""}, {124, 0xff53, ""},
    {125, 0xff54, ""}, {126, 0xff52, ""}, {114, 0xff63, ""}, {76, 0xff8d, ""},  {75, 0xffaf, ""},
    {67, 0xffaa, ""},  {78, 0xffad, ""},  {69, 0xffab, ""},  {105, 0xffca, ""}, {107, 0xffcb, ""},
    {113, 0xffcc, ""}, {106, 0xffcd, ""}, {64, 0xffce, ""},  {79, 0xffcf, ""},  {80, 0xffd0, ""},
    {90, 0xffd1, ""},  {82, 0xffb0, ""},  {83, 0xffb1, ""},  {84, 0xffb2, ""},  {85, 0xffb3, ""},
    {86, 0xffb4, ""},  {87, 0xffb5, ""},  {88, 0xffb6, ""},  {89, 0xffb7, ""},  {91, 0xffb8, ""},
    {92, 0xffb9, ""},  {65, 0xffae, ""},
};

// A keypad key's first level is its Num Lock off keysym (KP_End on the 1): the same keys.
struct Alias
{
    // Must not also stand in rows, which key() searches first.
    quint32 keysym;
    quint16 key;
};

// The mapping runs one way: key(0xff9c) gives 83, while keysym(83) gives 0xffb1 from rows.
constexpr Alias keypadAliases[] = {
    {0xff9e, 82}, {0xff9c, 83}, {0xff99, 84}, {0xff9b, 85}, {0xff96, 86}, {0xff9d, 87},
    {0xff98, 88}, {0xff95, 89}, {0xff97, 91}, {0xff9a, 92}, {0xff9f, 65},
};

// The keys that type nothing by Qt's key, which names them as the desktop does.
struct Name
{
    quint16 key;
    // An int rather than Qt::Key, since keypad entries carry a modifier bit along with the key.
    int qtKey;
};

// Sets keypad keys apart in the label: QKeySequence writes the modifier as a prefix, so key 83
// does not read like key 18.
constexpr int keypad = Qt::KeypadModifier;

// Left and right Shift share one Qt key, as do the Alt and Control pairs, so keys 56 and 60 get
// the same label; the two Super keys stay distinct.
constexpr Name names[] = {
    {36, Qt::Key_Return},
    {48, Qt::Key_Tab},
    {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},
    {54, Qt::Key_Super_R},
    {55, Qt::Key_Super_L},
    {56, Qt::Key_Shift},
    {57, Qt::Key_CapsLock},
    {58, Qt::Key_Alt},
    {59, Qt::Key_Control},
    {60, Qt::Key_Shift},
    {61, Qt::Key_Alt},
    {62, Qt::Key_Control},
    {96, Qt::Key_F5},
    {97, Qt::Key_F6},
    {98, Qt::Key_F7},
    {99, Qt::Key_F3},
    {100, Qt::Key_F8},
    {101, Qt::Key_F9},
    {103, Qt::Key_F11},
    {109, Qt::Key_F10},
    {111, Qt::Key_F12},
    {115, Qt::Key_Home},
    {116, Qt::Key_PageUp},
    {117, Qt::Key_Delete},
    {118, Qt::Key_F4},
    {119, Qt::Key_End},
    {120, Qt::Key_F2},
    {121, Qt::Key_PageDown},
    {122, Qt::Key_F1},
    {123, Qt::Key_Left},
    {124, Qt::Key_Right},
    {125, Qt::Key_Down},
    {126, Qt::Key_Up},
    {114, Qt::Key_Insert},
    {76, keypad | Qt::Key_Enter},
    {75, keypad | Qt::Key_Slash},
    {67, keypad | Qt::Key_Asterisk},
    {78, keypad | Qt::Key_Minus},
    {69, keypad | Qt::Key_Plus},
    {105, Qt::Key_F13},
    {107, Qt::Key_F14},
    {113, Qt::Key_F15},
    {106, Qt::Key_F16},
    {64, Qt::Key_F17},
    {79, Qt::Key_F18},
    {80, Qt::Key_F19},
    {90, Qt::Key_F20},
    {82, keypad | Qt::Key_0},
    {83, keypad | Qt::Key_1},
    {84, keypad | Qt::Key_2},
    {85, keypad | Qt::Key_3},
    {86, keypad | Qt::Key_4},
    {87, keypad | Qt::Key_5},
    {88, keypad | Qt::Key_6},
    {89, keypad | Qt::Key_7},
    {91, keypad | Qt::Key_8},
    {92, keypad | Qt::Key_9},
    {65, keypad | Qt::Key_Period},
};

} // namespace

std::optional<quint32> keysym(quint16 key)
{
    // A linear search, as rows is not sorted by number: 114 follows 126, and 76 comes after that.
    const auto row = std::ranges::find(rows, key, &Row::key);
    if (row == std::end(rows))
        return std::nullopt;
    return row->keysym;
}

std::optional<quint16> key(quint32 keysym)
{
    // Keysyms are matched unshifted: 0x61 gives key 0, but 0x41 (a capital A) has neither row nor
    // alias and gives nothing.
    const auto row = std::ranges::find(rows, keysym, &Row::keysym);
    if (row != std::end(rows))
        return row->key;
    const auto alias = std::ranges::find(keypadAliases, keysym, &Alias::keysym);
    if (alias == std::end(keypadAliases))
        return std::nullopt;
    return alias->key;
}

QString characters(quint16 key)
{
    const auto row = std::ranges::find(rows, key, &Row::key);
    if (row == std::end(rows))
        return {};
    return QString::fromLatin1(row->characters);
}

QString name(quint16 key)
{
    // Space types a blank, which is not empty and would come back below as an invisible label.
    if (key == 49)
        return QStringLiteral("Space");
    const QString typed = characters(key);
    if (!typed.isEmpty())
        return typed.toUpper();
    const auto named = std::ranges::find(names, key, &Name::key);
    if (named == std::end(names))
        return {};
    // Key 53 ends here: it has no text, so its entry Key_Escape is turned into Qt's label.
    return QKeySequence(named->qtKey).toString(QKeySequence::NativeText);
}

} // namespace talmora::KeyCodes
