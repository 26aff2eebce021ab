/*
 * Builds a fixed table of emoji grouped into categories and answers lookups in it. A local helper
 * turns space-separated literal text into a list of strings; the accessor runs it on its first
 * call and then hands out the same table. The other two functions read the table through that
 * accessor, one flattening it into a single list and the other finding which group holds a given
 * emoji. Nothing changes the table once it is built, so callers need no set-up call. The order of
 * the groups matters, because a repeated emoji belongs to the first group that lists it.
 */
#include "Keyboard/EmojiCatalog.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora::EmojiCatalog {

namespace {

// Entries are separated by single spaces. Joined sequences keep their zero-width joiners
// (\u200D) and presentation selectors (\uFE0F), written as escapes so they can be seen.
EmojiCategory category(QString id, QString name, QString systemImage, const char16_t *emoji)
{
    // The literals of one category are joined by the compiler into one string before it gets here,
    // so a row inside a category must end with a space. Without it, the last emoji of that row and
    // the first of the next would fuse into one entry. split keeps empty parts by default, so "a
    // b" gives two entries but a doubled, leading or trailing space would add an empty one; this
    // is why the last row of a category ends without a space. fromUtf16 reads up to the
    // terminating null of the literal.
    return {std::move(id), std::move(name), std::move(systemImage),
            QString::fromUtf16(emoji).split(u' ')};
}

} // namespace

const QList<EmojiCategory> &categories()
{
    // The formatter counts bytes, not emoji, and would split these rows unevenly.
    // clang-format off
    static const QList<EmojiCategory> list = {
        category(u"smileys"_s, u"smileys"_s, u"face.smiling"_s,
                 u"😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃 🫠 😉 😊 😇 🥰 😍 🤩 😘 "
                 u"😗 "
                 u"☺\uFE0F "
                 u"😚 😙 🥲 😋 😛 😜 🤪 😝 🤑 🤗 🤭 🫢 🫣 🤫 🤔 🫡 🤐 🤨 "
                 u"😐 "
                 u"😑 "
                 u"😶 🫥 😶\u200D🌫\uFE0F 😏 😒 🙄 😬 😮\u200D💨 🤥 🫨 😌 😔 😪 🤤 😴 😷 🤒 "
                 u"🤕 "
                 u"🤢 🤮 "
                 u"🤧 🥵 🥶 🥴 😵 😵\u200D💫 🤯 🤠 🥳 🥸 😎 🤓 🧐 😕 🫤 😟 "
                 u"🙁 "
                 u"☹\uFE0F 😮 😯 "
                 u"😲 😳 🥺 🥹 😦 😧 😨 😰 😥 😢 😭 😱 😖 😣 😞 😓 😩 😫 "
                 u"🥱 "
                 u"😤 "
                 u"😡 😠 🤬 😈 👿 💀 ☠\uFE0F 💩 🤡 👹 👺 👻 👽 👾 🤖 😺 😸 😹 "
                 u"😻 "
                 u"😼 "
                 u"😽 🙀 😿 😾 🙈 🙉 🙊 💋 💌 💘 💝 💖 💗 💓 💞 💕 💟 ❣\uFE0F 💔 ❤\uFE0F\u200D🔥 "
                 u"❤\uFE0F\u200D🩹 ❤\uFE0F 🩷 🧡 💛 💚 💙 🩵 💜 🤎 🖤 🩶 🤍 💯 💢 💥 💫 "
                 u"💦 "
                 u"💨 🕳\uFE0F "
                 u"💣 💬 👁\uFE0F\u200D🗨\uFE0F 🗨\uFE0F 🗯\uFE0F 💭 💤"),
        category(u"people"_s, u"people"_s, u"hand.wave"_s,
                 u"👋 🤚 🖐\uFE0F ✋ 🖖 🫱 🫲 🫳 🫴 🫷 🫸 👌 🤌 🤏 ✌\uFE0F "
                 u"🤞 "
                 u"🫰 🤟 🤘 🤙 "
                 u"👈 👉 👆 🖕 👇 ☝\uFE0F 🫵 👍 👎 ✊ 👊 🤛 🤜 👏 🙌 🫶 👐 🤲 "
                 u"🤝 "
                 u"🙏 "
                 u"✍\uFE0F 💅 🤳 💪 🦾 🦿 🦵 🦶 👂 🦻 👃 🧠 🫀 🫁 🦷 🦴 "
                 u"👀 "
                 u"👁\uFE0F 👅 👄 "
                 u"🫦 👶 🧒 👦 👧 🧑 👱 👨 🧔 👩 🧓 👴 👵 🙍 🙎 🙅 🙆 💁 "
                 u"🙋 "
                 u"🧏 "
                 u"🙇 🤦 🤷 👮 🕵\uFE0F 💂 🥷 👷 🫅 🤴 👸 👳 👲 🧕 🤵 👰 🤰 🫃 "
                 u"🫄 "
                 u"🤱 "
                 u"👼 🎅 🤶 🦸 🦹 🧙 🧚 🧛 🧜 🧝 🧞 🧟 🧌 💆 💇 🚶 🧍 🧎 "
                 u"🏃 "
                 u"💃 "
                 u"🕺 🕴\uFE0F 👯 🧖 🧗 🤺 🏇 ⛷\uFE0F 🏂 🏌\uFE0F 🏄 🚣 🏊 "
                 u"⛹\uFE0F "
                 u"🏋\uFE0F 🚴 🚵 🤸 🤼 🤽 "
                 u"🤾 🤹 🧘 🛀 🛌 👭 👫 👬 💏 💑 👪 🗣\uFE0F 👤 👥 🫂 👣 🧳 🌂 "
                 u"☂\uFE0F "
                 u"🎒 "
                 u"👓 🕶\uFE0F 🥽 🥼 🦺 👔 👕 👖 🧣 🧤 🧥 🧦 👗 👘 🥻 🩱 🩲 🩳 "
                 u"👙 "
                 u"👚 "
                 u"👛 👜 👝 🛍\uFE0F 👞 👟 🥾 🥿 👠 👡 🩰 👢 👑 👒 🎩 🎓 🧢 🪖 "
                 u"⛑\uFE0F "
                 u"📿 "
                 u"💄 💍 💎"),
        category(
            u"animals"_s, u"animals & nature"_s, u"leaf"_s,
            u"🐵 🐒 🦍 🦧 🐶 🐕 🦮 🐕\u200D🦺 🐩 🐺 🦊 🦝 🐱 🐈 🐈\u200D⬛ 🦁 🐯 🐅 "
            u"🐆 "
            u"🐴 "
            u"🫎 🫏 🐎 🦄 🦓 🦌 🦬 🐮 🐂 🐃 🐄 🐷 🐖 🐗 🐽 🐏 🐑 🐐 "
            u"🐪 "
            u"🐫 "
            u"🦙 🦒 🐘 🦣 🦏 🦛 🐭 🐁 🐀 🐹 🐰 🐇 🐿\uFE0F 🦫 🦔 🦇 "
            u"🐻 "
            u"🐻\u200D❄\uFE0F 🐨 🐼 "
            u"🦥 🦦 🦨 🦘 🦡 🐾 🦃 🐔 🐓 🐣 🐤 🐥 🐦 🐧 🕊\uFE0F 🦅 🦆 🦢 "
            u"🦉 "
            u"🦤 "
            u"🪶 🦩 🦚 🦜 🪽 🐦\u200D⬛ 🪿 🐸 🐊 🐢 🦎 🐍 🐲 🐉 🦕 🦖 🐳 🐋 "
            u"🐬 "
            u"🦭 "
            u"🐟 🐠 🐡 🦈 🐙 🐚 🪸 🪼 🐌 🦋 🐛 🐜 🐝 🪲 🐞 🦗 🪳 🕷\uFE0F "
            u"🕸\uFE0F "
            u"🦂 "
            u"🦟 🪰 🪱 🦠 💐 🌸 💮 🪷 🏵\uFE0F 🌹 🥀 🌺 🌻 🌼 🌷 🪻 🌱 🪴 "
            u"🌲 "
            u"🌳 "
            u"🌴 🌵 🌾 🌿 ☘\uFE0F 🍀 🍁 🍂 🍃 🪹 🪺 🍄 🌰 🦀 🦞 🦐 🦑 🌍 "
            u"🌎 "
            u"🌏 "
            u"🌐 🌑 🌒 🌓 🌔 🌕 🌖 🌗 🌘 🌙 🌚 🌛 🌜 ☀\uFE0F 🌝 🌞 🪐 ⭐ "
            u"🌟 "
            u"🌠 "
            u"🌌 ☁\uFE0F ⛅ ⛈\uFE0F 🌤\uFE0F 🌥\uFE0F 🌦\uFE0F 🌧\uFE0F 🌨\uFE0F "
            u"🌩\uFE0F 🌪\uFE0F 🌫\uFE0F 🌬\uFE0F 🌀 🌈 🌂 ☔ ⚡ ❄\uFE0F "
            u"☃\uFE0F "
            u"⛄ ☄\uFE0F 🔥 💧 🌊"),
        category(u"food"_s, u"food & drink"_s, u"fork.knife"_s,
                 u"🍇 🍈 🍉 🍊 🍋 🍌 🍍 🥭 🍎 🍏 🍐 🍑 🍒 🍓 🫐 🥝 🍅 🫒 "
                 u"🥥 "
                 u"🥑 "
                 u"🍆 🥔 🥕 🌽 🌶\uFE0F 🫑 🥒 🥬 🥦 🧄 🧅 🍄 🥜 🫘 🌰 🫚 "
                 u"🫛 "
                 u"🍞 🥐 🥖 "
                 u"🫓 🥨 🥯 🥞 🧇 🧀 🍖 🍗 🥩 🥓 🍔 🍟 🍕 🌭 🥪 🌮 🌯 🫔 "
                 u"🥙 "
                 u"🧆 "
                 u"🥚 🍳 🥘 🍲 🫕 🥣 🥗 🍿 🧈 🧂 🥫 🍱 🍘 🍙 🍚 🍛 🍜 🍝 "
                 u"🍠 "
                 u"🍢 "
                 u"🍣 🍤 🍥 🥮 🍡 🥟 🥠 🥡 🦪 🍦 🍧 🍨 🍩 🍪 🎂 🍰 🧁 🥧 "
                 u"🍫 "
                 u"🍬 "
                 u"🍭 🍮 🍯 🍼 🥛 ☕ 🫖 🍵 🍶 🍾 🍷 🍸 🍹 🍺 🍻 🥂 🥃 🫗 "
                 u"🥤 "
                 u"🧋 "
                 u"🧃 🧉 🧊 🥢 🍽\uFE0F 🍴 🥄 🔪 🫙 🏺"),
        category(u"activities"_s, u"activities"_s, u"soccerball"_s,
                 u"🎃 🎄 🎆 🎇 🧨 ✨ 🎈 🎉 🎊 🎋 🎍 🎎 🎏 🎐 🎑 🧧 🎀 🎁 "
                 u"🎗\uFE0F "
                 u"🎟\uFE0F "
                 u"🎫 🎖\uFE0F 🏆 🏅 🥇 🥈 🥉 ⚽ ⚾ 🥎 🏀 🏐 🏈 🏉 🎾 🥏 🎳 🏏 "
                 u"🏑 "
                 u"🏒 "
                 u"🥍 🏓 🏸 🥊 🥋 🥅 ⛳ ⛸\uFE0F 🎣 🤿 🎽 🎿 🛷 🥌 🎯 🪀 🪁 🎱 "
                 u"🔮 "
                 u"🪄 "
                 u"🎮 🕹\uFE0F 🎰 🎲 🧩 🧸 🪅 🪩 🪆 ♠\uFE0F ♥\uFE0F ♦\uFE0F ♣\uFE0F "
                 u"♟\uFE0F 🃏 "
                 u"🀄 🎴 🎭 🖼\uFE0F 🎨 "
                 u"🧵 🪡 🧶 🪢 🎼 🎵 🎶 🎤 🎧 🎷 🪗 🎸 🎹 🎺 🎻 🪕 🥁 🪘 "
                 u"🪇 "
                 u"🪈 "
                 u"🎬 🏹 🛹 🛼 🏋\uFE0F\u200D♀\uFE0F 🏋\uFE0F\u200D♂\uFE0F "
                 u"🚴\u200D♀\uFE0F "
                 u"🚴\u200D♂\uFE0F 🏃\u200D♀\uFE0F 🏃\u200D♂\uFE0F 🧘\u200D♀\uFE0F "
                 u"🧘\u200D♂\uFE0F "
                 u"🏊\u200D♀\uFE0F 🏊\u200D♂\uFE0F 🤸\u200D♀\uFE0F 🤸\u200D♂\uFE0F "
                 u"⛹\uFE0F\u200D♀\uFE0F ⛹\uFE0F\u200D♂\uFE0F 🏄\u200D♀\uFE0F 🏄\u200D♂\uFE0F "
                 u"🧗\u200D♀\uFE0F 🧗\u200D♂\uFE0F"),
        category(u"travel"_s, u"travel & places"_s, u"car.fill"_s,
                 u"🚗 🚕 🚙 🚌 🚎 🏎\uFE0F 🚓 🚑 🚒 🚐 🛻 🚚 🚛 🚜 🦯 🦽 🦼 🛴 "
                 u"🚲 "
                 u"🛵 "
                 u"🏍\uFE0F 🛺 🚨 🚔 🚍 🚘 🚖 🛞 🚡 🚠 🚟 🚃 🚋 🚞 🚝 🚄 🚅 🚈 "
                 u"🚂 "
                 u"🚆 "
                 u"🚇 🚊 🚉 ✈\uFE0F 🛫 🛬 🛩\uFE0F 💺 🛰\uFE0F 🚀 🛸 🚁 🛶 ⛵ 🚤 "
                 u"🛥\uFE0F "
                 u"🛳\uFE0F ⛴\uFE0F 🚢 ⚓ "
                 u"🛟 ⛽ 🚧 🚦 🚥 🚏 🗺\uFE0F 🗿 🗽 🗼 🏰 🏯 🏟\uFE0F 🎡 🎢 🛝 🎠 ⛲ "
                 u"⛱\uFE0F "
                 u"🏖\uFE0F "
                 u"🏝\uFE0F 🏜\uFE0F 🌋 ⛰\uFE0F 🏔\uFE0F 🗻 🏕\uFE0F ⛺ 🛖 🏠 🏡 "
                 u"🏘\uFE0F "
                 u"🏚\uFE0F 🏗\uFE0F 🏭 🏢 🏬 🏣 🏤 🏥 "
                 u"🏦 🏨 🏪 🏫 🏩 💒 🏛\uFE0F ⛪ 🕌 🕍 🛕 🕋 ⛩\uFE0F 🛤\uFE0F 🛣\uFE0F 🗾 "
                 u"🎑 "
                 u"🏞\uFE0F 🌅 🌄 "
                 u"🌠 🎇 🎆 🌇 🌆 🏙\uFE0F 🌃 🌌 🌉 🌁 🧭 🧱 🪨 🪵 🛎\uFE0F 🧳 ⌛ ⏳ "
                 u"⌚ "
                 u"⏰ "
                 u"⏱\uFE0F ⏲\uFE0F 🕰\uFE0F 🕛 🕧 🕐 🕜 🕑 🕝 🕒 🕞 🕓 🕟 🕔 🕠 🕕 🕡 🕖 "
                 u"🕢 "
                 u"🕗 "
                 u"🕣 🕘 🕤 🕙 🕥 🕚 🕦"),
        category(
            u"objects"_s, u"objects"_s, u"lightbulb"_s,
            u"📱 📲 💻 ⌨\uFE0F 🖥\uFE0F 🖨\uFE0F 🖱\uFE0F 🖲\uFE0F 💽 💾 💿 📀 🧮 🎥 "
            u"🎞\uFE0F "
            u"📽\uFE0F 📺 📷 📸 📹 "
            u"📼 🔍 🔎 🕯\uFE0F 💡 🔦 🏮 🪔 📔 📕 📖 📗 📘 📙 📚 📓 📒 📃 "
            u"📜 "
            u"📄 "
            u"📰 🗞\uFE0F 📑 🔖 🏷\uFE0F 💰 🪙 💴 💵 💶 💷 💸 💳 🧾 💹 ✉\uFE0F 📧 📨 "
            u"📩 "
            u"📤 "
            u"📥 📦 📫 📪 📬 📭 📮 🗳\uFE0F ✏\uFE0F ✒\uFE0F 🖋\uFE0F 🖊\uFE0F 🖌\uFE0F "
            u"🖍\uFE0F "
            u"📝 💼 📁 📂 🗂\uFE0F 📅 "
            u"📆 🗒\uFE0F 🗓\uFE0F 📇 📈 📉 📊 📋 📌 📍 📎 🖇\uFE0F 📏 📐 ✂\uFE0F 🗃\uFE0F "
            u"🗄\uFE0F "
            u"🗑\uFE0F 🔒 🔓 "
            u"🔏 🔐 🔑 🗝\uFE0F 🔨 🪓 ⛏\uFE0F ⚒\uFE0F 🛠\uFE0F 🗡\uFE0F ⚔\uFE0F 🔫 "
            u"🪃 "
            u"🛡\uFE0F 🪚 🔧 🪛 🔩 ⚙\uFE0F 🗜\uFE0F "
            u"⚖\uFE0F 🦯 🔗 ⛓\uFE0F 🪝 🧰 🧲 🪜 ⚗\uFE0F 🧪 🧫 🧬 🔬 🔭 📡 💉 🩸 "
            u"💊 "
            u"🩹 🩼 "
            u"🩺 🩻 🚪 🛗 🪞 🪟 🛏\uFE0F 🛋\uFE0F 🪑 🚽 🪠 🚿 🛁 🪤 🪒 🧴 "
            u"🧷 "
            u"🧹 🧺 🧻 "
            u"🪣 🧼 🫧 🪥 🧽 🧯 🛒 🚬 ⚰\uFE0F 🪦 ⚱\uFE0F 🧿 🪬 🔋 🪫 "
            u"🔌 "
            u"🎙\uFE0F 🎚\uFE0F 🎛\uFE0F 📻 "
            u"📞 ☎\uFE0F 📟 📠 🪪 🛢\uFE0F 🧨 🎈 🪅 🪩 🪭 🪮 🪯 🛜"),
        category(u"symbols"_s, u"symbols"_s, u"number"_s,
                 u"❤\uFE0F 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣\uFE0F 💕 💞 💓 💗 💖 💘 💝 "
                 u"💟 "
                 u"☮\uFE0F "
                 u"✝\uFE0F ☪\uFE0F 🕉\uFE0F ☸\uFE0F ✡\uFE0F 🔯 🕎 ☯\uFE0F ☦\uFE0F 🛐 ⛎ ♈ ♉ "
                 u"♊ "
                 u"♋ ♌ ♍ ♎ ♏ ♐ "
                 u"♑ ♒ ♓ 🆔 ⚛\uFE0F 🉑 ☢\uFE0F ☣\uFE0F 📴 📳 🈶 🈚 🈸 🈺 🈷\uFE0F ✴\uFE0F 🆚 💮 🉐 ㊙\uFE0F "
                 u"㊗\uFE0F 🈴 🈵 🈹 🈲 🅰\uFE0F 🅱\uFE0F 🆎 🆑 🅾\uFE0F 🆘 ❌ ⭕ 🛑 ⛔ 📛 🚫 💯 "
                 u"💢 "
                 u"♨\uFE0F "
                 u"🚷 🚯 🚳 🚱 🔞 📵 🚭 ❗ ❕ ❓ ❔ ‼\uFE0F ⁉\uFE0F 🔅 🔆 〽\uFE0F ⚠\uFE0F 🚸 🔱 ⚜\uFE0F "
                 u"🔰 ♻\uFE0F ✅ 🈯 💹 ❇\uFE0F ✳\uFE0F ❎ 🌐 💠 Ⓜ\uFE0F 🌀 💤 🏧 🚾 ♿ 🅿\uFE0F 🛗 "
                 u"🈳 "
                 u"🈂\uFE0F "
                 u"🛂 🛃 🛄 🛅 🚹 🚺 🚼 ⚧\uFE0F 🚻 🚮 🎦 📶 🈁 🔣 ℹ\uFE0F 🔤 🔡 🔠 🆖 🆗 "
                 u"🆙 🆒 🆕 🆓 0\uFE0F\u20E3 1\uFE0F\u20E3 2\uFE0F\u20E3 3\uFE0F\u20E3 4\uFE0F\u20E3 "
                 u"5\uFE0F\u20E3 6\uFE0F\u20E3 7\uFE0F\u20E3 8\uFE0F\u20E3 9\uFE0F\u20E3 🔟 🔢 "
                 u"#\uFE0F\u20E3 *\uFE0F\u20E3 ⏏\uFE0F ▶\uFE0F "
                 u"⏸\uFE0F ⏯\uFE0F ⏹\uFE0F ⏺\uFE0F ⏭\uFE0F ⏮\uFE0F ⏩ ⏪ ⏫ ⏬ ◀\uFE0F 🔼 "
                 u"🔽 "
                 u"➡\uFE0F ⬅\uFE0F ⬆\uFE0F ⬇\uFE0F ↗\uFE0F ↘\uFE0F ↙\uFE0F "
                 u"↖\uFE0F ↕\uFE0F ↔\uFE0F ↪\uFE0F ↩\uFE0F ⤴\uFE0F ⤵\uFE0F 🔀 🔁 🔂 🔄 🔃 🎵 🎶 ➕ ➖ ➗ "
                 u"✖\uFE0F 🟰 ♾\uFE0F "
                 u"💲 💱 ™\uFE0F ©\uFE0F ®\uFE0F 〰\uFE0F ➰ ➿ 🔚 🔙 🔛 🔝 🔜 ✔\uFE0F ☑\uFE0F 🔘 🔴 "
                 u"🟠 "
                 u"🟡 🟢 "
                 u"🔵 🟣 ⚫ ⚪ 🟤 🔺 🔻 🔸 🔹 🔶 🔷 🔳 🔲 ▪\uFE0F ▫\uFE0F ◾ ◽ ◼\uFE0F "
                 u"◻\uFE0F "
                 u"🟥 "
                 u"🟧 🟨 🟩 🟦 🟪 ⬛ ⬜ 🟫 🔈 🔇 🔉 🔊 🔔 🔕 📣 📢 👁\uFE0F\u200D🗨\uFE0F "
                 u"💬 "
                 u"💭 🗯\uFE0F "
                 u"♠\uFE0F ♣\uFE0F ♥\uFE0F ♦\uFE0F 🃏 🎴 🀄 🕐 🕑 🕒 🕓 🕔 🕕 🕖 🕗 🕘 🕙 🕚 🕛"),
        category(u"flags"_s, u"flags"_s, u"flag"_s,
                 u"🏁 🚩 🎌 🏴 🏳\uFE0F 🏳\uFE0F\u200D🌈 🏳\uFE0F\u200D⚧\uFE0F "
                 u"🏴\u200D☠\uFE0F 🇮🇳 "
                 u"🇺🇸 🇬🇧 🇨🇦 🇦🇺 🇩🇪 🇫🇷 🇮🇹 🇪🇸 🇵🇹 🇳🇱 🇧🇪 "
                 u"🇨🇭 🇦🇹 🇸🇪 🇳🇴 🇩🇰 🇫🇮 🇮🇪 🇵🇱 🇨🇿 🇬🇷 🇹🇷 🇷🇺 🇺🇦 🇯🇵 🇰🇷 🇨🇳 🇭🇰 🇹🇼 🇸🇬 🇲🇾 "
                 u"🇹🇭 🇻🇳 🇵🇭 🇮🇩 🇵🇰 🇧🇩 🇱🇰 🇳🇵 🇦🇪 🇸🇦 🇶🇦 🇮🇱 🇪🇬 🇿🇦 🇳🇬 🇰🇪 🇲🇦 🇧🇷 🇦🇷 🇲🇽 "
                 u"🇨🇴 🇨🇱 🇵🇪 🇳🇿 🇪🇺 🇺🇳"),
    };
    // clang-format on
    return list;
}

// Returns a new list on each call, so the caller may sort or trim it without touching the shared
// table. The strings are implicitly shared by Qt, so their text is not duplicated. Because repeats
// stay in, an emoji does not identify one position: 🌂 occurs once through people and again through
// animals, and code that needs unique values has to remove the repeats itself.
QList<QString> all()
{
    QList<QString> result;
    // Appending a list adds its elements one after another, so the order inside a category
    // survives and no category boundaries are left in the result.
    for (const EmojiCategory &category : categories())
        result.append(category.emoji);
    return result;
}

// Walks the table from the start and compares strings, with no index behind it, so a miss costs a
// pass over all the entries. The result is a copy of the category, which the caller owns, and not
// a reference into the table. This overload takes one argument and is separate from the
// four-argument helper above that builds a category.
std::optional<EmojiCategory> category(QStringView containing)
{
    const QString wanted = containing.toString().normalized(QString::NormalizationForm_C);
    // The walk follows table order and stops at the first hit, which settles repeats: 🌰 is listed
    // under both animals and food, and is reported as animals.
    for (const EmojiCategory &category : categories()) {
        if (category.emoji.contains(wanted))
            return category;
    }
    return std::nullopt;
}

} // namespace talmora::EmojiCatalog
