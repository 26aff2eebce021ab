#pragma once

#include "WindowCapture.h"
#include "WritingChoices/ReplyIntent.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QMimeData;
class QWidget;

namespace talmora {

class BrandButton;
class AppModel;
class ScreenshotImageArea;
class ScreenshotInstructionsField;
class Switch;

// The screenshot reply page, the main window's sheet: a chat screenshot comes in by a drop, a
// file, the clipboard or a capture of another application's window, is encoded and kept on
// the model; the user chooses the kind of reply and optional instructions, and "generate
// reply" hands them to the model, which drafts the reply into the draft. The page is made
// afresh for each showing and closes itself when the model stops showing it.
class ScreenshotReplyView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int pageWidth = 610;
    static constexpr int padding = 22;
    static constexpr int spacing = 14;

    explicit ScreenshotReplyView(AppModel &model, QWidget *parent = nullptr,
                                 WindowCapture &capture = WindowCapture::shared());

    ReplyIntent intent() const { return m_intent; }
    QString gist() const { return m_gist; }
    const QList<ShareableWindow> &windows() const { return m_windows; }
    quint64 selectedWindow() const { return m_selectedWindow; }
    bool loading() const { return m_loading; }
    // An accepted image is being decoded and encoded away from the window's thread.
    bool decoding() const { return m_decoding; }
    const std::optional<QString> &problem() const { return m_problem; }
    QUuid importID() const { return m_importID; }

    // The types the file chooser offers: PNG and JPEG, and HEIC where an image plugin reads it.
    static QStringList openPanelTypes();

    // The ways in.
    void chooseImage();
    void pasteImage();
    // A drop's data: the first file, else PNG, else JPEG data; false when it holds none.
    bool handleDrop(const QMimeData &data);
    void loadWindows();
    void captureSelectedWindow();
    void importFile(const QString &path);
    void acceptImage(const QByteArray &bytes);

    // The page's own actions.
    void switchConsent(bool allowed);
    void generate();
    void cancel();

    void done(int result) override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What an import read when it began; its result applies only while both still hold and
    // the page is shown.
    struct ImportStamp
    {
        QUuid importID;
        int permissionEpoch = 0;
    };
    ImportStamp stamp() const;
    bool isCurrent(const ImportStamp &started) const;
    void finishListing(const ImportStamp &started, const WindowCapture::Listing &listing);
    void finishCapture(const ImportStamp &started, const WindowCapture::Capture &capture);
    // An image's decode also lands only while it is the latest one given to the page.
    struct DecodeStamp
    {
        ImportStamp import;
        quint64 number = 0;
    };
    // Hands the image's bytes, as the reader gives them, to a worker that encodes them.
    void decodeLater(std::function<std::expected<QByteArray, QString>()> read);
    void finishDecode(const DecodeStamp &started, const std::expected<QByteArray, QString> &jpeg);

    void build();
    QWidget *buildImageButtons();
    QWidget *buildWindowRow();
    QWidget *buildIntentRow();
    QWidget *buildInstructions();
    QWidget *buildConsent();
    QWidget *buildActions();
    void applyColours();

    void setProblem(const std::optional<QString> &text);
    void setLoading(bool loading);
    void setDecoding(bool decoding);
    void setWindows(const QList<ShareableWindow> &windows);
    // Shows what the model and the page hold now.
    void refresh();

    AppModel &m_model;
    WindowCapture &m_capture;

    ReplyIntent m_intent = ReplyIntent::reply;
    QString m_gist;
    QList<ShareableWindow> m_windows;
    quint64 m_selectedWindow = 0;
    bool m_loading = false;
    bool m_decoding = false;
    // Counts the images handed to the worker.
    quint64 m_decodes = 0;
    std::optional<QString> m_problem;
    QUuid m_importID = QUuid::createUuid();
    // Set once the page has left the screen.
    bool m_gone = false;

    ScreenshotImageArea *m_imageArea = nullptr;
    BrandButton *m_chooseWindow = nullptr;
    QWidget *m_windowRow = nullptr;
    QComboBox *m_windowPicker = nullptr;
    BrandButton *m_captureWindow = nullptr;
    QComboBox *m_intentPicker = nullptr;
    ScreenshotInstructionsField *m_instructions = nullptr;
    Switch *m_consent = nullptr;
    QLabel *m_problemLine = nullptr;
    QLabel *m_messageLine = nullptr;
    BrandButton *m_generate = nullptr;
};

} // namespace talmora
