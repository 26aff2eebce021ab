/*
 * Recognises speech with PocketSphinx, using models found on disk. makeDecoder() checks that the
 * locale is known and its files exist, takes an idle model from the pool or loads one, and wraps
 * it in a decoder that gives it back when destroyed. A decoder expects beginUtterance(), then
 * process() with audio, then endUtterance(), with partialText() in between for the text so far.
 * The pool and the reserved locales change at run time and have a mutex each; the list of models
 * is constant and is read without one.
 */
#include "linux/PocketSphinxRecognizer.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <map>

#include <pocketsphinx.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(lcSpeech, "com.kelvanor.talmora.speech")

struct DecoderFree
{
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};
using DecoderHandle = std::unique_ptr<ps_decoder_t, DecoderFree>;

struct ConfigFree
{
    // PocketSphinx counts references to a configuration and the decoder holds its own, so load()
    // can release this one as soon as ps_init() returns.
    void operator()(cmd_ln_t *config) const { cmd_ln_free_r(config); }
};
using ConfigHandle = std::unique_ptr<cmd_ln_t, ConfigFree>;

// Folders pass as well as files, which the acoustic model needs.
bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool isInstalled(const PocketSphinxRecognizer::Model &model)
{
    // Checks the same file that load() will use: with a grammar set, a missing language model does
    // not matter, but the dictionary is still required.
    const QString &words = model.grammar.isEmpty() ? model.languageModel : model.grammar;
    return exists(model.acousticModel) && exists(model.dictionary) && exists(words);
}

SpeechRecognizerError unknownLocale(const QString &locale)
{
    return {u"this device has no speech model for "_s + locale + u"."_s};
}

SpeechRecognizerError notInstalled(const PocketSphinxRecognizer::Model &model)
{
    return {u"the speech model for "_s + model.locale +
            u" is not installed. install the package "_s + model.package + u" and try again."_s};
}

SpeechRecognizerError stopped()
{
    return {u"the speech recogniser stopped working."_s};
}

// Null when either the configuration or the decoder cannot be made; the caller turns that into an
// error.
DecoderHandle load(const PocketSphinxRecognizer::Model &model)
{
    // The encoded paths are named locals because cmd_ln_init() reads raw pointers into them.
    const QByteArray hmm = QFile::encodeName(model.acousticModel);
    const QByteArray dict = QFile::encodeName(model.dictionary);
    const bool grammar = !model.grammar.isEmpty();
    const QByteArray words = QFile::encodeName(grammar ? model.grammar : model.languageModel);
    // The library logs to stderr by default, which would spill into the application's output.
    ConfigHandle config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                                    dict.constData(), grammar ? "-jsgf" : "-lm", words.constData(),
                                    "-logfn", "/dev/null", nullptr));
    if (!config)
        return nullptr;
    return DecoderHandle(ps_init(config.get()));
}

} // namespace

// Loaded models that no decoder holds, by locale. Decoders that outlive the recogniser free
// their model instead of giving it back.
struct PocketSphinxRecognizer::Pool
{
    std::mutex lock;
    std::map<QString, std::vector<DecoderHandle>> idle;

    // Null when no loaded model is idle. Two decoders open at once for en-US therefore use two
    // loaded models, and both are idle in the pool once the decoders are gone.
    DecoderHandle take(const QString &locale)
    {
        const std::lock_guard guard(lock);
        auto found = idle.find(locale);
        if (found == idle.end() || found->second.empty())
            return nullptr;
        // Moving the handle out under the lock makes the caller its sole owner, so no two decoders
        // share a model.
        DecoderHandle handle = std::move(found->second.back());
        found->second.pop_back();
        return handle;
    }

    void giveBack(const QString &locale, DecoderHandle handle)
    {
        const std::lock_guard guard(lock);
        // The first return for a locale creates its list.
        idle[locale].push_back(std::move(handle));
    }
};

namespace {

// Owns its model for its whole life, and passes it to m_giveBack at the end.
class PocketSphinxDecoder final : public SpeechDecoder
{
public:
    PocketSphinxDecoder(QString locale, DecoderHandle handle,
                        std::function<void(const QString &, DecoderHandle)> giveBack)
        : m_locale(std::move(locale)), m_handle(std::move(handle)), m_giveBack(std::move(giveBack))
    {
    }

    ~PocketSphinxDecoder() override
    {
        // A decoder left mid-utterance (a cancelled dictation) would refuse the next start.
        if (m_inUtterance)
            ps_end_utt(m_handle.get());
        // Must come after the utterance is ended, as the next decoder may take the model at once.
        m_giveBack(m_locale, std::move(m_handle));
    }

    std::expected<void, SpeechRecognizerError> beginUtterance() override
    {
        if (ps_start_utt(m_handle.get()) < 0)
            return std::unexpected(stopped());
        // Set after a successful start, so a failed one leaves nothing for the destructor to end.
        m_inUtterance = true;
        return {};
    }

    std::expected<void, SpeechRecognizerError> process(std::span<const qint16> samples) override
    {
        // The two FALSE flags ask for searching as audio arrives and mark the samples as part of
        // an utterance rather than all of it; partialText() depends on the first.
        if (ps_process_raw(m_handle.get(), samples.data(), samples.size(), FALSE, FALSE) < 0)
            return std::unexpected(stopped());
        return {};
    }

    QString partialText() override { return hypothesis(); }

    std::expected<QString, SpeechRecognizerError> endUtterance() override
    {
        // Cleared before the call, so that the destructor does not end the utterance a second time
        // even when ps_end_utt() fails.
        m_inUtterance = false;
        if (ps_end_utt(m_handle.get()) < 0)
            return std::unexpected(stopped());
        return hypothesis();
    }

private:
    QString hypothesis() const
    {
        // Null while nothing has been recognised, which becomes an empty string. The text belongs
        // to the decoder, so it is copied.
        const char *text = ps_get_hyp(m_handle.get(), nullptr);
        return text ? QString::fromUtf8(text) : QString();
    }

    QString m_locale;
    DecoderHandle m_handle;
    std::function<void(const QString &, DecoderHandle)> m_giveBack;
    bool m_inUtterance = false;
};

} // namespace

QList<PocketSphinxRecognizer::Model> PocketSphinxRecognizer::systemModels()
{
    const QString folder = u"/usr/share/pocketsphinx/model/en-us/"_s;
    return {Model{.locale = u"en-US"_s,
                  .acousticModel = folder + u"en-us"_s,
                  .dictionary = folder + u"cmudict-en-us.dict"_s,
                  .languageModel = folder + u"en-us.lm.bin"_s,
                  .grammar = {},
                  .package = u"pocketsphinx-en-us"_s}};
}

PocketSphinxRecognizer::PocketSphinxRecognizer(QList<Model> models)
    : m_models(std::move(models)), m_pool(std::make_shared<Pool>())
{
}

// Dropping the pool frees the idle models; those on loan go when their decoders do.
PocketSphinxRecognizer::~PocketSphinxRecognizer() = default;

// True even with no model installed; that case shows up in needsInstallation() and makeDecoder().
bool PocketSphinxRecognizer::isAvailable() const
{
    return true;
}

QStringList PocketSphinxRecognizer::supportedLocales() const
{
    QStringList locales;
    for (const Model &model : m_models)
        locales.append(model.locale);
    return locales;
}

QStringList PocketSphinxRecognizer::installedLocales() const
{
    QStringList locales;
    for (const Model &model : m_models) {
        if (isInstalled(model))
            locales.append(model.locale);
    }
    return locales;
}

QStringList PocketSphinxRecognizer::reservedLocales() const
{
    // The set is copied under the lock, so the caller's list does not follow later reservations.
    // Its order is unspecified, as it comes from a QSet.
    const std::lock_guard guard(m_reservedLock);
    return QStringList(m_reserved.cbegin(), m_reserved.cend());
}

// Records the locale without loading its model or checking that it is installed. Reserving twice
// keeps one entry.
std::expected<void, SpeechRecognizerError> PocketSphinxRecognizer::reserve(const QString &locale)
{
    if (!model(locale))
        return std::unexpected(unknownLocale(locale));
    const std::lock_guard guard(m_reservedLock);
    m_reserved.insert(locale);
    return {};
}

std::expected<bool, SpeechRecognizerError>
PocketSphinxRecognizer::needsInstallation(const QString &locale)
{
    const Model *found = model(locale);
    if (!found)
        return std::unexpected(unknownLocale(locale));
    return !isInstalled(*found);
}

// Models come from the system's packages; nothing is ever downloaded here.
std::expected<void, SpeechRecognizerError>
PocketSphinxRecognizer::installAssets(const QString &locale)
{
    // Succeeds when the files are already there; otherwise the error names the package to install.
    const Model *found = model(locale);
    if (!found)
        return std::unexpected(unknownLocale(locale));
    if (!isInstalled(*found))
        return std::unexpected(notInstalled(*found));
    return {};
}

std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
PocketSphinxRecognizer::makeDecoder(const QString &locale)
{
    const Model *found = model(locale);
    if (!found)
        return std::unexpected(unknownLocale(locale));
    // Checked before the pool, so a model whose files have been removed is refused even if a
    // loaded copy is idle.
    if (!isInstalled(*found))
        return std::unexpected(notInstalled(*found));
    DecoderHandle handle = m_pool->take(locale);
    if (!handle) {
        qCInfo(lcSpeech) << "loading the speech model for" << locale;
        handle = load(*found);
    }
    if (!handle)
        return std::unexpected(SpeechRecognizerError{u"the speech model for "_s + locale +
                                                     u" could not be loaded."_s});
    // The weak pointer keeps a decoder from prolonging the pool's life. If the pool is gone, the
    // handle parameter still owns the model and frees it when the call ends.
    auto giveBack = [pool = std::weak_ptr<Pool>(m_pool)](const QString &locale,
                                                         DecoderHandle handle) {
        if (const auto alive = pool.lock())
            alive->giveBack(locale, std::move(handle));
    };
    return std::make_unique<PocketSphinxDecoder>(locale, std::move(handle), std::move(giveBack));
}

// The match is exact and case-sensitive: en-us does not find en-US. The pointer leads into
// m_models, which never changes, so it stays valid as long as the recogniser.
const PocketSphinxRecognizer::Model *PocketSphinxRecognizer::model(const QString &locale) const
{
    for (const Model &model : m_models) {
        if (model.locale == locale)
            return &model;
    }
    return nullptr;
}

} // namespace talmora
