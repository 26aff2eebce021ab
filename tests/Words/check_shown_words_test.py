#!/usr/bin/env python3
"""The shown-words check on small trees: it names each Mac word in a text the program can show
and passes identifiers, comments, includes and log lines."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from script_on_tree import run_on_tree  # noqa: E402

SCRIPT = sys.argv.pop(1)


def check(files):
    return run_on_tree(SCRIPT, files)


class CheckShownWordsTest(unittest.TestCase):
    def test_every_listed_word_in_a_shown_text_fails(self):
        shown = {
            "Mac": 'label->setText(u"stays on this Mac."_s);',
            "macOS": 'setProblem(u"meeting notes need macOS 26 or later."_s);',
            "⌘": 'button->setToolTip(u"copy (⌘C)"_s);',
            "⌥": 'hint->setText(u"hold ⌥ to move it"_s);',
            "⌃": 'hint->setText(u"⌃ and a key"_s);',
            "Keychain": 'constexpr QLatin1StringView saved{"Keychain could not save it."};',
            "Input Monitoring": 'new PermissionRow(u"keys"_s, u"needs Input Monitoring"_s);',
            "Screen Recording": 'message(u"allow Screen Recording to pick a window."_s);',
            "System Settings": 'message(QStringLiteral("open System Settings."));',
            "Dock": 'menu->addAction(u"above the Dock"_s);',
            "Finder": 'notify(u"shown in Finder"_s);',
            "Fn ": 'row(u"Fn shortcut in other apps"_s);',
            "control, option, or command": 'return QStringLiteral("include control, option, "\n'
                                           '    "or command.");',
        }
        for word, line in shown.items():
            status, output = check({"TalmoraDesktop/Page/Page.cpp": line + "\n"})
            self.assertEqual(status, 1, word)
            self.assertIn(f'Page/Page.cpp:1: "{word}"', output)

    def test_adjacent_literals_are_read_as_one_text(self):
        status, output = check({"TalmoraCore/A/A.h": 'const char *text = "needs Input "\n'
                                                      '                   "Monitoring";\n'})
        self.assertEqual(status, 1)
        self.assertIn('A/A.h:1: "Input Monitoring"', output)

    def test_what_is_never_shown_passes(self):
        status, output = check({
            "Platform/Keychain.cpp": '#include "Keychain.h"\n'
                                     '// Keychain generic passwords, as on the Mac.\n'
                                     '/* System Settings → Privacy */\n'
                                     'Q_LOGGING_CATEGORY(lc, "com.kelvanor.talmora.mac.Keychain")\n'
                                     'void f() { qWarning("Keychain write failed on macOS"); }\n'
                                     'void g() { qCWarning(lc) << "Fn key" << u"Mac"_s; }\n',
            "TalmoraDesktop/Page/Page.cpp": 'widget->setObjectName(u"mac.settings.AppModel"_s);\n'
                                        'const char *key = "mac.insertionExplained";\n'
                                        'label->setText(u"Right Ctrl shortcut in other apps"_s);\n'
                                        'label->setText(u"the machine\'s keyring"_s);\n',
            "tests/Page/PageTest.cpp": 'EXPECT_EQ(text, u"stays on this Mac."_s);\n',
        })
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
