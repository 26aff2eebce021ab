#pragma once

#include <QString>

#include <expected>
#include <memory>
#include <mutex>

namespace talmora {

// A shared library that the program opens the first time it needs it, for code whose
// libraries cost more to load at every start than it is used. The module exports one entry
// point; what the entry point returns stays valid while the process runs.
class LoadableModule
{
public:
    using Entry = void (*)();

    // The module at that path, with the entry point of that name; nothing opens yet.
    LoadableModule(QString path, const char *entryName);

    // The entry point, opening the module on the first call; or why it could not be opened.
    // Any thread may call it, and several at once.
    std::expected<Entry, QString> entry();

private:
    struct Close
    {
        void operator()(void *handle) const;
    };

    void open();

    const QString m_path;
    const char *const m_entryName;
    std::once_flag m_opened;
    std::unique_ptr<void, Close> m_handle;
    Entry m_entry = nullptr;
    QString m_error;
};

// The call's answer from an object a module made, or the failure to load the module.
template <class Object, class Error, class Call>
auto onLoaded(const std::expected<Object *, Error> &loaded, Call call) -> decltype(call(*loaded))
{
    if (!loaded)
        return std::unexpected(loaded.error());
    return call(*loaded);
}

} // namespace talmora
