#pragma once

#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

namespace talmora {
class PocketSphinxRecognizer;
}

namespace talmora::test {

// Writes a JSGF grammar whose only sentences are these. Within it the on-device recogniser
// gives espeak-ng's speech back word for word, which its full model does not.
std::expected<void, QString> writeSentenceGrammar(const QString &path,
                                                  const QStringList &sentences);

// The on-device recogniser of US English, listening only for the grammar at the path.
std::unique_ptr<PocketSphinxRecognizer> grammarRecognizer(const QString &grammarPath);

} // namespace talmora::test
