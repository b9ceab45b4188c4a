// The whole editor drawn into images at the three scales a host shows it at,
// compared with committed reference pictures.

#include "support/GoldenImage.h"
#include "tests/editor/EditorFixture.h"

using namespace editor_testing;

namespace
{
class EditorPictureTest : public EditorTest, public ::testing::WithParamInterface<double>
{
};
} // namespace

TEST_P (EditorPictureTest, WholeWindowMatchesItsReference)
{
    const double scale = GetParam();
    editor->setSize (static_cast<int> (scale * 880), static_cast<int> (scale * 399));

    const auto image = testing_support::snapshot (*editor);
    const auto name = "editor/editor_" + juce::String (scale).replace (".", "_") + "x";
    const auto result = testing_support::compareWithGolden (image, name, 2, 0);
    EXPECT_TRUE (result.passed) << result.message;
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorPictureTest, ::testing::Values (0.5, 1.0, 2.0));
