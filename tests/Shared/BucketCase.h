#pragma once

#include <QLatin1StringView>

#include <gtest/gtest.h>

namespace talmora::test {

// One row of a bucket table: a labelling function, an input, and the label it must give.
template <typename Input> struct BucketCase
{
    const char *name;
    QLatin1StringView (*bucket)(Input);
    Input input;
    const char *label;
};

// The fixture of a bucket table; each table derives its own suite from it.
template <typename Input> class BucketTest : public testing::TestWithParam<BucketCase<Input>>
{
protected:
    void expectItsLabel() const
    {
        const BucketCase<Input> &row = this->GetParam();
        EXPECT_EQ(row.bucket(row.input), QLatin1StringView(row.label));
    }
};

} // namespace talmora::test
