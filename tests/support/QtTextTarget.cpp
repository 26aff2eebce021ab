// A Qt window with one text field, the target of the desktop tests (see TargetWindow.h). Usage:
// talmora_qt_text_target TITLE [TEXT [password|readonly]]. Reports on standard output, a line each:
// "focused" / "unfocused" when the field gains or loses the keyboard focus, and "text <Base64 of
// the UTF-8 text>" whenever its text changes.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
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
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            report("focused");
        else if (event->type() == QEvent::FocusOut)
            report("unfocused");
        return QObject::eventFilter(watched, event);
    }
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
        std::fputs("usage: talmora_qt_text_target TITLE [TEXT [password|readonly]]\n", stderr);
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

    field->setFocus();
    window.show();
    window.activateWindow();
    return application.exec();
}
