#include "linux/TesseractTextRecognizer.h"

#include "linux/ChatImagePreparation.h"

#include <QLocale>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

const QString kDomain = u"org.tesseract-ocr"_s;

enum ErrorCode : long
{
    noLanguageData = 1,
    emptyImage = 2,
    recognitionFailed = 3,
};

// Screenshots carry no resolution; this is the one Tesseract assumes (and warns about) anyway.
constexpr int kScreenResolution = 70;

struct TextDelete
{
    void operator()(char *text) const { delete[] text; }
};
using TextHandle = std::unique_ptr<char, TextDelete>;

QRectF normalisedBox(const tesseract::PageIterator &iterator, const QImage &image)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    iterator.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
    const double width = image.width();
    const double height = image.height();
    return QRectF(left / width, top / height, (right - left) / width, (bottom - top) / height);
}

// Debian's Tesseract asks OpenMP for a team of threads in its recognition loops, which costs two
// to three times the processor for no gain. OpenMP comes in with Qt's own libraries and reads its
// environment before main() runs, so the limit is set on each reading's thread instead: parallel
// regions that thread starts run on it alone. A limit the user gave OpenMP is kept.
void readOnThisThreadAlone()
{
    static const bool userLimit = qEnvironmentVariableIsSet("OMP_THREAD_LIMIT");
    if (!userLimit)
        omp_set_max_active_levels(0);
}

} // namespace

struct TesseractTextRecognizer::Engine
{
    QString dataName;
    tesseract::TessBaseAPI api;
};

// An engine lent to one call; it goes back to the idle engines when the call is done.
class TesseractTextRecognizer::Loan
{
public:
    Loan(const TesseractTextRecognizer *owner, std::unique_ptr<Engine> engine)
        : m_owner(owner), m_engine(std::move(engine))
    {
    }
    Loan(Loan &&) = default;
    ~Loan()
    {
        if (!m_engine)
            return;
        m_engine->api.Clear();
        const std::lock_guard lock(m_owner->m_lock);
        m_owner->m_idle.push_back(std::move(m_engine));
    }

    tesseract::TessBaseAPI &api() { return m_engine->api; }

    // Sets the prepared image; the image must outlive the recognition.
    void setImage(const QImage &prepared)
    {
        api().SetPageSegMode(tesseract::PSM_AUTO);
        api().SetImage(prepared.constBits(), prepared.width(), prepared.height(), 1,
                       int(prepared.bytesPerLine()));
        api().SetSourceResolution(kScreenResolution);
    }

private:
    const TesseractTextRecognizer *m_owner;
    std::unique_ptr<Engine> m_engine;
};

TesseractTextRecognizer::TesseractTextRecognizer() = default;
TesseractTextRecognizer::~TesseractTextRecognizer() = default;

void TesseractTextRecognizer::releaseEngines()
{
    const std::lock_guard lock(m_lock);
    m_idle.clear();
}

QString TesseractTextRecognizer::dataName(const QString &language)
{
    const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0);
    const QLocale::Language known = QLocale::codeToLanguage(code, QLocale::ISO639Part1);
    if (known == QLocale::AnyLanguage)
        return code;
    return QLocale::languageToCode(known, QLocale::ISO639Part3);
}

std::expected<TesseractTextRecognizer::Loan, TextRecognizerError>
TesseractTextRecognizer::borrow(const QString &dataName) const
{
    readOnThisThreadAlone();
    {
        const std::lock_guard lock(m_lock);
        const auto idle = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto &engine) {
            return engine->dataName == dataName;
        });
        if (idle != m_idle.end()) {
            std::unique_ptr<Engine> engine = std::move(*idle);
            m_idle.erase(idle);
            return Loan(this, std::move(engine));
        }
    }
    auto engine = std::make_unique<Engine>();
    engine->dataName = dataName;
    // Tesseract's debug and warning lines would otherwise go to the process's standard error.
    engine->api.SetVariable("debug_file", "/dev/null");
    if (engine->api.Init(nullptr, dataName.toUtf8().constData(), tesseract::OEM_DEFAULT) != 0)
        return std::unexpected(TextRecognizerError{kDomain, noLanguageData});
    return Loan(this, std::move(engine));
}

std::expected<QList<RecognizedTextLine>, TextRecognizerError>
TesseractTextRecognizer::recognizeText(const QImage &image, const QString &language)
{
    if (image.isNull())
        return std::unexpected(TextRecognizerError{kDomain, emptyImage});
    auto loan = borrow(dataName(language));
    if (!loan)
        return std::unexpected(loan.error());
    const QImage prepared = prepareChatImage(image);
    loan->setImage(prepared);
    if (loan->api().Recognize(nullptr) != 0)
        return std::unexpected(TextRecognizerError{kDomain, recognitionFailed});

    QList<RecognizedTextLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> iterator(loan->api().GetIterator());
    if (!iterator || iterator->Empty(tesseract::RIL_TEXTLINE))
        return lines;
    do {
        const TextHandle text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
        const QString line = text ? QString::fromUtf8(text.get()).trimmed() : QString();
        if (line.isEmpty())
            continue;
        lines.append({line, normalisedBox(*iterator, image),
                      iterator->Confidence(tesseract::RIL_TEXTLINE) / 100.0F});
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

std::expected<QList<QRectF>, TextRecognizerError>
TesseractTextRecognizer::detectTextRegions(const QImage &image)
{
    if (image.isNull())
        return std::unexpected(TextRecognizerError{kDomain, emptyImage});
    auto loan = borrow(u"eng"_s);
    if (!loan)
        return std::unexpected(loan.error());
    const QImage prepared = prepareChatImage(image);
    loan->setImage(prepared);
    QList<QRectF> regions;
    // Layout analysis finds no page in an image without text and answers nothing.
    const std::unique_ptr<tesseract::PageIterator> iterator(loan->api().AnalyseLayout());
    if (!iterator || iterator->Empty(tesseract::RIL_TEXTLINE))
        return regions;
    do {
        regions.append(normalisedBox(*iterator, image));
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return regions;
}

QStringList TesseractTextRecognizer::supportedRecognitionLanguages() const
{
    auto loan = borrow(u"eng"_s);
    if (!loan)
        return {};
    std::vector<std::string> names;
    loan->api().GetAvailableLanguagesAsVector(&names);
    QStringList languages;
    for (const std::string &name : names) {
        const QLocale::Language language =
            QLocale::codeToLanguage(QString::fromStdString(name), QLocale::ISO639Part3);
        if (language != QLocale::AnyLanguage && language != QLocale::C)
            languages.append(QLocale::languageToCode(language, QLocale::ISO639Part1));
    }
    return languages;
}

} // namespace talmora
