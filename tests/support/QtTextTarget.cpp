// A Qt window with one text field, the target of the desktop tests (see TargetWindow.h). Usage:
// talmora_qt_text_target TITLE [TEXT [password|readonly|two]]. Reports on standard output, a line
// each: "focused" / "unfocused" when the field gains or loses the keyboard focus, and "text <Base64
// of the UTF-8 text>" whenever its text changes. With "two" a second plain field sits below the
// first; it reports "focused 2", "unfocused 2" and "text2 ..." and takes the focus when the line
// "focus 2" arrives on standard input.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void report(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class FocusReporter : public QObject
{
public:
    explicit FocusReporter(QByteArray suffix = {}) : m_suffix(std::move(suffix)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            report("focused" + m_suffix);
        else if (event->type() == QEvent::FocusOut)
            report("unfocused" + m_suffix);
        return QObject::eventFilter(watched, event);
    }

private:
    QByteArray m_suffix;
};

} // namespace

int main(int argc, char **argv)
{
    // The window must be on the desktop and on the accessibility bus, whatever the
    // test process around it uses.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: talmora_qt_text_target TITLE [TEXT [password|readonly|two]]\n", stderr);
        return 2;
    }

    QWidget window;
    window.setWindowTitle(arguments.at(1));
    window.resize(480, 80);
    auto *field = new QLineEdit(arguments.size() > 2 ? arguments.at(2) : QString(), &window);
    if (arguments.size() > 3 && arguments.at(3) == u"password")
        field->setEchoMode(QLineEdit::Password);
    if (arguments.size() > 3 && arguments.at(3) == u"readonly")
        field->setReadOnly(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    FocusReporter reporter;
    field->installEventFilter(&reporter);
    const auto reportText = [](const QString &text) { report("text " + text.toUtf8().toBase64()); };
    QObject::connect(field, &QLineEdit::textChanged, reportText);
    reportText(field->text());

    FocusReporter secondReporter(" 2");
    QFile input;
    QSocketNotifier commands(0, QSocketNotifier::Read);
    commands.setEnabled(false);
    if (arguments.size() > 3 && arguments.at(3) == u"two") {
        auto *second = new QLineEdit(&window);
        layout->addWidget(second);
        second->installEventFilter(&secondReporter);
        const auto reportSecond = [](const QString &text) {
            report("text2 " + text.toUtf8().toBase64());
        };
        QObject::connect(second, &QLineEdit::textChanged, reportSecond);
        reportSecond(second->text());
        input.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered);
        QObject::connect(&commands, &QSocketNotifier::activated, [&input, &commands, second] {
            const QByteArray line = input.readLine();
            if (line.isEmpty())
                commands.setEnabled(false);
            else if (line == "focus 2\n")
                second->setFocus();
        });
        commands.setEnabled(true);
    }

    field->setFocus();
    window.show();
    window.activateWindow();
    return application.exec();
}
