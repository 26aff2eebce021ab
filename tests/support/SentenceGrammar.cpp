/*
 * Narrows recognition to fixed sentences: one function writes them as a grammar file, the other
 * builds a recogniser pointed at such a file.
 */
#include "support/SentenceGrammar.h"

#include "linux/PocketSphinxRecognizer.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace talmora::test {

std::expected<void, QString> writeSentenceGrammar(const QString &path, const QStringList &sentences)
{
    QStringList alternatives;
    // Sentences go in unescaped: "go left" and "stop" become (go left) | (stop).
    for (const QString &sentence : sentences)
        alternatives.append(u'(' + sentence + u')');
    const QString text = u"#JSGF V1.0;\ngrammar sentences;\npublic <sentence> = "_s +
                         alternatives.join(u" | "_s) + u";\n"_s;
    QFile file(path);
    // The flush brings a failed buffered write to light here.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush())
        return std::unexpected(
            u"the grammar %1 cannot be written: %2"_s.arg(path, file.errorString()));
    return {};
}

std::unique_ptr<PocketSphinxRecognizer> grammarRecognizer(const QString &grammarPath)
{
    // Needs at least one system model.
    PocketSphinxRecognizer::Model model = PocketSphinxRecognizer::systemModels().constFirst();
    model.languageModel.clear();
    model.grammar = grammarPath;
    return std::make_unique<PocketSphinxRecognizer>(QList{model});
}

} // namespace talmora::test
