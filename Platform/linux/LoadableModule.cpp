#include "linux/LoadableModule.h"

#include "linux/SystemLog.h"

#include <QFile>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace talmora {

LoadableModule::LoadableModule(QString path, const char *entryName)
    : m_path(std::move(path)), m_entryName(entryName)
{
}

void LoadableModule::Close::operator()(void *handle) const
{
    ::dlclose(handle);
}

std::expected<LoadableModule::Entry, QString> LoadableModule::entry()
{
    std::call_once(m_opened, [this] { open(); });
    if (!m_entry)
        return std::unexpected(m_error);
    return m_entry;
}

void LoadableModule::open()
{
    // The module stays mapped after dlclose: objects it made, and functions it handed to Qt's
    // exit routines, are used until the process ends.
    m_handle.reset(
        ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!m_handle)
        m_error = QString::fromLocal8Bit(::dlerror());
    else if (void *const address = ::dlsym(m_handle.get(), m_entryName))
        m_entry = reinterpret_cast<Entry>(address);
    else
        m_error = m_path + u" has no entry point "_s + QString::fromLatin1(m_entryName);
    if (!m_entry)
        qCWarning(systemLog) << "could not open a module:" << m_error;
}

} // namespace talmora
