/*
 * Tests the value and image choice boxes, which hold parallel lists of item texts, positions,
 * optional ids, separators and pictures that rebuildItemMenu turns into a popup menu. A choice,
 * whether it arrives through itemChosen or the static menu callback, sets the index, the label or
 * picture and a slider running from 1 at the first position to 0 at the last. It also broadcasts a
 * change and starts a 50 ms guard timer that blocks the mouse wheel; after the guard, wheel steps
 * move the slider and snap it to positions. Lock menu results set lock flags and send action
 * messages, and a golden snapshot checks how both boxes are drawn.
 */
#include "gui/ChoiceBox.h"
#include "resources/EmbeddedResources.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using gui_testing::leftButton;
using gui_testing::rightButton;

// Change broadcasts arrive asynchronously, so the count only moves once pending messages are
// dispatched.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Positions 0 to count - 1, one for each item text.
juce::Array<int> positions (int count)
{
    juce::Array<int> result;
    for (int i = 0; i < count; ++i)
        result.add (i);
    return result;
}

// A solid 30 by 30 picture, so any pixel shows which picture is displayed.
juce::Image plainPicture (juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, 30, 30, true);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

class ValueBoxTest : public ::testing::Test
{
protected:
    ValueBoxTest()
    {
        box.setBounds (0, 0, 120, 24);
        // The box reads its held buttons from the test's modifiers, so a test decides which button
        // counts as pressed.
        box.modifierSource = held.source();
        box.addChangeListener (&changes);
        box.addActionListener (&actions);
    }

    ~ValueBoxTest() override
    {
        // Closes any menu a test opened, so none outlives the box.
        gui_testing::closeOpenMenus();
        box.removeChangeListener (&changes);
    }

    // Without ids, a menu result of n picks index n - 1. With ids 10, 20, 30, 40, a result of 21
    // picks index 1, because each menu id is one more than the listed id. The shorter list {-1, 7,
    // 8} is expected to act like no list.
    void fill (const juce::StringArray& texts, const juce::Array<int>& ids = {}, const juce::Array<int>& separators = {})
    {
        box.itemTexts = texts;
        box.itemPositions = positions (texts.size());
        box.itemIds = ids;
        box.separatorPositions = separators;
        box.rebuildItemMenu();
    }

    /** Change messages delivered since the last look. */
    int changeMessages()
    {
        box.dispatchPendingMessages();
        // exchange also resets the count, so each look sees only messages since the last one.
        return std::exchange (changes.count, 0);
    }

    void waitForTheGuard()
    {
        // The guard is over once the box's timer has stopped.
        ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !box.isTimerRunning(); }));
    }

    korvex::ValueBox box;
    gui_testing::HeldModifiers held;
    gui_testing::MouseDriver mouse{box};
    ChangeCounter changes;
    gui_testing::ActionRecorder actions;
};

TEST_F (ValueBoxTest, MenuChoicesFollowThePositionsAndTheIdList)
{
    struct Case
    {
        juce::StringArray texts;
        juce::Array<int> ids;
        int result;
        int expectedIndex;
        juce::String expectedText;
        double expectedSlider; // 1 - index / (positions - 1), kept within the slider's range
    };
    const Case cases[] = {
        {{"A", "B", "C", "D"}, {}, 3, 2, "C", 1.0 / 3.0},
        {{"A", "B", "C", "D"}, {}, 1, 0, "A", 1.0},
        {{"A", "B", "C", "D"}, {}, 9, 3, "D", 0.0}, // at most the last position
        {{"A", "B", "C", "D"}, {-1, 7, 8}, 2, 1, "B", 2.0 / 3.0},
        {{"A", "B", "C", "D"}, {10, 20, 30, 40}, 21, 1, "B", 2.0 / 3.0},
        {{"A", "B", "C", "D"}, {10, 20, 30, 40}, 41, 3, "D", 0.0},
        {{"A", "B", "C", "D"}, {10, 20, 30, 40}, 5, -1, "", 1.0}, // an id that is not listed
        {{"Only"}, {}, 1, 0, "Only", 1.0},                        // one position: nothing to divide
    };

    // The slider is 1 - index / 3 with four positions: result 3 gives index 2 and a slider of 1/3,
    // and result 9 is clamped to index 3 and a slider of 0. An unlisted id gives index -1, an
    // empty label and a slider kept at 1.
    for (const auto& c : cases)
    {
        fill (c.texts, c.ids);
        // The static callback receives the box pointer as a menu's asynchronous result would.
        korvex::ChoiceBox::itemMenuCallback (c.result, &box);

        EXPECT_EQ (box.getCurrentIndex(), c.expectedIndex) << c.result;
        EXPECT_EQ (box.getLabel().getText(), c.expectedText) << c.result;
        EXPECT_TRUE (std::isfinite (box.getSlider().getValue())) << c.result;
        EXPECT_NEAR (box.getSlider().getValue(), c.expectedSlider, 0.001) << c.result;
        EXPECT_EQ (changeMessages(), 1) << c.result;
        EXPECT_TRUE (box.isTimerRunning()) << c.result; // the 50 ms guard
        EXPECT_EQ (box.getTimerInterval(), 50);
    }

    // A dismissed menu starts the guard but changes nothing; a box that has gone is left alone.
    box.itemChosen (0);
    EXPECT_EQ (box.getCurrentIndex(), 0);
    EXPECT_EQ (changeMessages(), 0);
    // A null box is ignored.
    korvex::ChoiceBox::itemMenuCallback (1, nullptr);
}

TEST_F (ValueBoxTest, WithoutPositionsTheLabelShowsAnX)
{
    box.itemTexts = {"A", "B"};
    // With no positions listed, the choice maps to no index; the label shows x while the slider
    // stays finite and a change is still sent.
    box.itemChosen (1);
    EXPECT_EQ (box.getLabel().getText(), "x");
    EXPECT_EQ (box.getCurrentIndex(), -1);
    EXPECT_TRUE (std::isfinite (box.getSlider().getValue()));
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (ValueBoxTest, ItemMenuTicksTheChoiceAndSeparatesWhereAsked)
{
    // Separators at positions 2 and 4 go before the items at those positions.
    fill ({"A", "B", "C", "D", "E"}, {}, {2, 4});
    box.itemChosen (4);
    EXPECT_EQ (gui_testing::describeMenu (box.getItemMenu()), (juce::StringArray{"A", "B", "-", "C", "D", "-", "E"}));
    for (int id = 1; id <= 5; ++id)
    {
        const auto* item = gui_testing::findItem (box.getItemMenu(), id);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_EQ (item->isTicked, id == 4) << id;
    }

    // With ids, each menu id is the listed id plus one, so menu id 1 no longer exists.
    fill ({"A", "B", "C"}, {10, 20, 30});
    box.itemChosen (31);
    for (const int id : {11, 21, 31})
        ASSERT_NE (gui_testing::findItem (box.getItemMenu(), id), nullptr) << id;
    EXPECT_TRUE (gui_testing::findItem (box.getItemMenu(), 31)->isTicked);
    EXPECT_EQ (gui_testing::findItem (box.getItemMenu(), 1), nullptr);
}

TEST_F (ValueBoxTest, WheelMovesThroughThePositionsOnceTheGuardIsOver)
{
    fill ({"A", "B", "C"});
    // Result 1 picks index 0, with the slider at 1.
    box.itemChosen (1);
    changeMessages();

    // Within the guard after a choice, the wheel changes no choice.
    for (int i = 0; i < 4; ++i)
        mouse.wheel (-1.0f);
    EXPECT_EQ (box.getCurrentIndex(), 0);
    EXPECT_EQ (changeMessages(), 0);

    // The second choice restarts the guard, so the test waits for it twice.
    waitForTheGuard();
    box.itemChosen (1); // back to the top: slider 1
    waitForTheGuard();
    changeMessages();

    // The slider moves 0.15 per wheel step; the position is (1 - slider) x 2, cut to a whole number,
    // and a new position snaps the slider to 1 - position / 2.
    struct Step
    {
        float delta;
        int index;
        double slider;
        bool changed;
    };
    const Step steps[] = {
        {-1.0f, 0, 0.85, false}, {-1.0f, 0, 0.70, false}, {-1.0f, 0, 0.55, false}, {-1.0f, 1, 0.5, true},
        {-1.0f, 1, 0.35, false}, {-1.0f, 1, 0.20, false}, {-1.0f, 1, 0.05, false}, {-1.0f, 2, 0.0, true},
        {-1.0f, 2, 0.0, false},  {1.0f, 1, 0.5, true},
    };

    // From slider 1 with three positions: 0.55 gives (0.45) x 2 = 0.9, still position 0. At 0.40
    // the position becomes 1 and the slider snaps to 0.5. 0.05 - 0.15 is held at 0, which gives
    // position 2. One step up from 0 gives 0.15, then 1.7, so position 1 and back to 0.5.
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        mouse.wheel (steps[i].delta);
        EXPECT_EQ (box.getCurrentIndex(), steps[i].index) << "step " << i;
        EXPECT_NEAR (box.getSlider().getValue(), steps[i].slider, 1.0e-9) << "step " << i;
        EXPECT_EQ (changeMessages(), steps[i].changed ? 1 : 0) << "step " << i;
        if (steps[i].changed)
        {
            // Labels run A, B, C, so index i shows the letter i places after A.
            EXPECT_EQ (box.getLabel().getText(), juce::String::charToString ((juce::juce_wchar) ('A' + steps[i].index)));
        }
    }
}

TEST_F (ValueBoxTest, WheelOverASinglePositionKeepsTheSliderANumber)
{
    fill ({"Only"});
    // With one position there is nothing to divide by: the slider stays 1 and the index stays 0,
    // yet one change message is sent.
    mouse.wheel (-1.0f);
    EXPECT_EQ (box.getCurrentIndex(), 0);
    EXPECT_EQ (box.getSlider().getValue(), 1.0);
    EXPECT_EQ (box.getLabel().getText(), "Only");
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (ValueBoxTest, MenuClickOpensTheLockMenuAndAnyOtherPressTheItems)
{
    fill ({"A", "B"});
    juce::Component parent;
    parent.setSize (300, 100);
    parent.addAndMakeVisible (box);

    held.mods = juce::ModifierKeys (leftButton);
    // A left press opens the item menu; closeOpenMenus returns true only if some menu was open,
    // and the lock menu stays unbuilt.
    mouse.press ({10.0f, 10.0f});
    EXPECT_TRUE (gui_testing::closeOpenMenus());
    EXPECT_EQ (box.getLockMenu().getNumItems(), 0);

    held.mods = juce::ModifierKeys (rightButton);
    mouse.press ({10.0f, 10.0f}, rightButton);
    EXPECT_TRUE (gui_testing::closeOpenMenus());
    // The lock menu holds one submenu whose items carry ids 5, 7 and 8.
    EXPECT_EQ (gui_testing::describeMenu (box.getLockMenu()), juce::StringArray{"Parameter Lock>"});
    const auto* lockItems = gui_testing::findSubMenu (box.getLockMenu(), "Parameter Lock");
    ASSERT_NE (lockItems, nullptr);
    EXPECT_EQ (gui_testing::describeMenu (*lockItems), (juce::StringArray{"Lock", "-", "Lock All", "Unlock All"}));
    for (const int id : {5, 7, 8})
        EXPECT_NE (gui_testing::findItem (*lockItems, id), nullptr) << id;

    // Left-handed, the left button asks for the lock menu.
    box.leftHandedMouse = true;
    held.mods = juce::ModifierKeys (leftButton);
    mouse.press ({10.0f, 10.0f});
    EXPECT_TRUE (gui_testing::closeOpenMenus());
    // Left-handed, the left press opened the lock menu, so the item menu still has its two items.
    EXPECT_EQ (box.getItemMenu().getNumItems(), 2);

    // The lock menu holds the parameter lock only: without that feature it stays empty and nothing opens.
    box.lockEnabled = false;
    box.randomLockLinked = true;
    // With the lock feature off, the lock menu stays empty even though random lock is linked, and
    // no menu opens.
    mouse.press ({10.0f, 10.0f});
    EXPECT_EQ (box.getLockMenu().getNumItems(), 0);
    EXPECT_FALSE (gui_testing::closeOpenMenus());
}

TEST_F (ValueBoxTest, LockItemsLockTheBoxAndBroadcast)
{
    box.setVisible (true);
    box.randomLockLinked = true;

    struct Case
    {
        int result;
        const char* message;
        bool locked;
    };
    // Cases run in order on one box, so each starts from the flags the previous one left.
    const Case cases[] = {
        {5, "LockParameterUpdate", true},
        {7, "LockParameterAll", true},
        {8, "unLockParameterAll", true},
        {6, "LockParameterUpdate", false},
        {1, nullptr, false},
        {3, nullptr, false},
        {9, nullptr, false},
        {0, nullptr, false},
    };

    for (const auto& c : cases)
    {
        actions.messages.clear();
        korvex::ChoiceBox::lockMenuCallback (c.result, &box);
        // Action messages arrive asynchronously: up to 3 s is allowed when one is expected, and 50
        // ms are enough to show that none comes.
        gui_testing::pumpUntil ([&] { return !actions.messages.isEmpty(); }, c.message != nullptr ? 3000 : 50);
        EXPECT_EQ (actions.messages, c.message != nullptr ? juce::StringArray{c.message} : juce::StringArray()) << c.result;
        EXPECT_EQ (box.locked, c.locked) << c.result;
        // With random lock linked, randomLocked follows locked.
        EXPECT_EQ (box.randomLocked, c.locked) << c.result;
        EXPECT_EQ (box.getLockIcon().isVisible(), c.locked) << c.result;
    }
    // A null box is ignored.
    korvex::ChoiceBox::lockMenuCallback (5, nullptr);
}

//==============================================================================
class ImageBoxTest : public ::testing::Test
{
protected:
    ImageBoxTest()
    {
        box.setBounds (0, 0, 30, 30);
        box.addChangeListener (&changes);
        box.addActionListener (&actions);
        box.itemTexts = {"Red", "Green", "Blue"};
        box.itemPositions = positions (3);
        box.itemPictures = {plainPicture (juce::Colours::red), plainPicture (juce::Colours::green),
                            plainPicture (juce::Colours::blue)};
        // A separator is listed here, yet the image box's menu shows none.
        box.separatorPositions = {1};
        box.rebuildItemMenu();
    }

    ~ImageBoxTest() override { box.removeChangeListener (&changes); }

    korvex::ImageBox box;
    ChangeCounter changes;
    gui_testing::ActionRecorder actions;
};

TEST_F (ImageBoxTest, ChoiceShowsItsPictureUnlessPicturesAreHidden)
{
    // The picture fills the whole box.
    EXPECT_EQ (box.getImageComponent().getBounds(), box.getLocalBounds());

    // Result 2 picks index 1 (green), and with three positions the slider is 1 - 1/2 = 0.5.
    box.itemChosen (2);
    EXPECT_EQ (box.getCurrentIndex(), 1);
    EXPECT_EQ (box.getImageComponent().getImage().getPixelAt (3, 3), juce::Colours::green);
    EXPECT_NEAR (box.getSlider().getValue(), 0.5, 1.0e-9);
    box.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);

    // The image box's menu has no separators.
    EXPECT_EQ (gui_testing::describeMenu (box.getItemMenu()), (juce::StringArray{"Red", "Green", "Blue"}));

    box.hidePictures = true;
    box.itemChosen (3);
    EXPECT_EQ (box.getCurrentIndex(), 2);
    // With pictures hidden the index still changes, but the shown picture stays green.
    EXPECT_EQ (box.getImageComponent().getImage().getPixelAt (3, 3), juce::Colours::green);
}

TEST_F (ImageBoxTest, RandomLockItemsAreHandledToo)
{
    box.randomLockLinked = true;

    struct Case
    {
        int result;
        const char* message;
        bool randomLocked;
        bool locked;
    };
    const Case cases[] = {
        {1, "LockRandomUpdate", true, false}, {2, "LockRandomUpdate", false, false},  {3, "LockRandomAll", false, false},
        {4, "unLockRandomAll", false, false}, {5, "LockParameterUpdate", true, true},
    };

    for (const auto& c : cases)
    {
        actions.messages.clear();
        // Cases run in order: result 1 sets the random lock, 2 clears it, 3 and 4 only broadcast,
        // and 5 sets the parameter lock, which with the link set turns on the random lock too.
        box.lockItemChosen (c.result);
        ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !actions.messages.isEmpty(); })) << c.result;
        EXPECT_EQ (actions.messages, juce::StringArray{c.message}) << c.result;
        EXPECT_EQ (box.randomLocked, c.randomLocked) << c.result;
        EXPECT_EQ (box.locked, c.locked) << c.result;
    }

    // Without the lock feature the padlock stays hidden.
    EXPECT_FALSE (box.getLockIcon().isVisible());
}
TEST (ChoiceBoxPictures, ValueBoxAndImageBox)
{
    korvex::KorvexLookAndFeel lookAndFeel;
    lnf_testing::Backdrop backdrop;
    backdrop.setLookAndFeel (&lookAndFeel);
    backdrop.setSize (200, 56);

    korvex::ValueBox valueBox;
    valueBox.itemTexts = {"Soft", "Medium", "Hard"};
    valueBox.itemPositions = positions (3);
    backdrop.addAndMakeVisible (valueBox);
    valueBox.setBounds (10, 16, 120, 24);
    // Result 2 selects Medium.
    valueBox.itemChosen (2);

    korvex::ImageBox imageBox;
    imageBox.itemTexts = {"Off", "On"};
    imageBox.itemPositions = positions (2);
    imageBox.itemPictures = {
        gui_testing::loadEmbeddedImage (EmbeddedResources::random_off_2x_png, EmbeddedResources::random_off_2x_pngSize),
        gui_testing::loadEmbeddedImage (EmbeddedResources::random_on_2x_png, EmbeddedResources::random_on_2x_pngSize)};
    backdrop.addAndMakeVisible (imageBox);
    // Bounds are set after the boxes are added to the backdrop.
    imageBox.setBounds (146, 10, 36, 36);
    imageBox.itemChosen (2);

    // The backdrop is drawn at scales 1 and 2 and compared with stored reference images.
    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 1.0f), "value_and_image_box_1x");
    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 2.0f), "value_and_image_box_2x");

    // The look and feel must not be deleted while a component still refers to it, so the
    // backdrop's reference is cleared first.
    backdrop.setLookAndFeel (nullptr);
}
} // namespace
