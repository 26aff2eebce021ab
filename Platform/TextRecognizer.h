#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <expected>

namespace talmora {

// A failed recognition or detection pass: where it failed and the code it failed with.
struct TextRecognizerError
{
    QString domain;
    long code = 0;

    friend bool operator==(const TextRecognizerError &, const TextRecognizerError &) = default;
};

// One line of recognised text. The box is normalised to the image: x and width as fractions
// of its width, y and height of its height, origin at the top-left, y growing downward.
struct RecognizedTextLine
{
    QString text;
    QRectF box;
    // 0 to 1.
    float confidence = 0;

    friend bool operator==(const RecognizedTextLine &, const RecognizedTextLine &) = default;
};

// The device's own text recognition. Languages are BCP-47 identifiers ("en", "hi").
// Every call may come from any thread, and several at once.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;

    // The lines of text in the image read in one language, in the recogniser's order; a line
    // read as nothing is left out.
    virtual std::expected<QList<RecognizedTextLine>, TextRecognizerError>
    recognizeText(const QImage &image, const QString &language) = 0;
    // Where the image holds text, read or not, as normalised boxes like the lines'.
    virtual std::expected<QList<QRectF>, TextRecognizerError>
    detectTextRegions(const QImage &image) = 0;
    // The languages recognizeText can read.
    virtual QStringList supportedRecognitionLanguages() const = 0;

    // The installed seam, or the platform's own recogniser when none is installed.
    static TextRecognizer &shared();
    // Replaces the process's seam (tests install a fake; nullptr restores the platform's
    // own); the caller keeps ownership.
    static void install(TextRecognizer *recognizer);
};

} // namespace talmora
