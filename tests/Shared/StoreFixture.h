#pragma once

#include "Shared/SharedStore.h"

#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace talmora::test {

// A guest-owned store on an in-memory suite, with its files in a temporary folder and every
// note recorded instead of crossing to other processes.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        m_store = std::make_shared<SharedStore>(m_defaults);
        m_center.clearPosted();
    }

    void TearDown() override
    {
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    SharedStore &store() { return *m_store; }
    Defaults &defaults() { return *m_defaults; }

    // The notes posted since the last call, by case name.
    QStringList takePosted()
    {
        QStringList notes;
        for (const QString &name : m_center.posted())
            notes.append(name.sliced(name.lastIndexOf(u'.') + 1));
        m_center.clearPosted();
        return notes;
    }

    QTemporaryDir m_base;
    FakePaths m_paths{m_base.path()};
    FakeNotifyCenter m_center;
    std::shared_ptr<FakeDefaults> m_defaults = std::make_shared<FakeDefaults>();
    std::shared_ptr<SharedStore> m_store;
};

} // namespace talmora::test
