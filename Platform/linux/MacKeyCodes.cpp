/*
 * Maps key numbers to X keysyms and back, and to the characters they type, from one constant
 * table. The three lookups are independent and give an empty result for a number or keysym without
 * a row. Keypad keys and key 114, which KeyCodes knows, have no row here, so keysym(83) is empty.
 */
#include "linux/MacKeyCodes.h"

#include <algorithm>
#include <iterator>

namespace talmora::MacKeyCodes {

namespace {

struct Row
{
    quint16 key;
    // No two rows share a keysym, so key() undoes keysym().
    quint32 keysym;
    // Empty, not null, for keys such as 36 that have a keysym but no text, so it can always go to
    // fromLatin1().
    const char *characters;
};

// Keysyms as numbers, so that this table needs no X header.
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
    {125, 0xff54, ""}, {126, 0xff52, ""},
};

} // namespace

std::optional<quint32> keysym(quint16 key)
{
    const auto row = std::ranges::find(rows, key, &Row::key);
    if (row == std::end(rows))
        return std::nullopt;
    return row->keysym;
}

std::optional<quint16> key(quint32 keysym)
{
    // The unshifted keysym is the one that matches: 0x3d gives key 24, while 0x2b (a plus sign)
    // finds no row.
    const auto row = std::ranges::find(rows, keysym, &Row::keysym);
    if (row == std::end(rows))
        return std::nullopt;
    return row->key;
}

QString characters(quint16 key)
{
    const auto row = std::ranges::find(rows, key, &Row::key);
    if (row == std::end(rows))
        return {};
    return QString::fromLatin1(row->characters);
}

} // namespace talmora::MacKeyCodes
