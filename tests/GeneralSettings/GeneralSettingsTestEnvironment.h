/*
 * Builds the general settings page on a real model and real shortcuts while the platform services
 * behind them are fakes. The constructor installs the fakes, SetUp lists two microphones before it
 * makes the model and then the shortcuts, and a test arranges the state it wants before it calls
 * makeView. The destructor goes the other way: page, shortcuts, model, then the installed fakes.
 */
#pragma once

#include "ModelTestEnvironment.h"

#include "Desktop/Shortcuts.h"
#include "GeneralSettings/GeneralSettingsView.h"
#include "fake/FakeAccessibility.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeLoginItem.h"
#include "fake/FakeSpeechRecognizer.h"

#include <gtest/gtest.h>

#include <memory>

namespace talmora::test {

// The general page on the model with every seam it reads replaced: accessibility, the key
// monitor, the speech recogniser, the microphones, the login item and the hot keys.
class GeneralSettingsTestEnvironment : public ::testing::Test, protected ModelTestEnvironment
{
protected:
    GeneralSettingsTestEnvironment()
    {
        Accessibility::install(&accessibility);
        KeyMonitor::install(&keyMonitor);
        SpeechRecognizer::install(&speech);
        AudioInput::install(&audio);
        LoginItem::install(&loginItem);
    }

    ~GeneralSettingsTestEnvironment() override
    {
        // The page is built on *model and *shortcuts, so it goes before either; the fakes are
        // uninstalled once all three are gone.
        view.reset();
        shortcuts.reset();
        model.reset();
        LoginItem::install(nullptr);
        AudioInput::install(nullptr);
        SpeechRecognizer::install(nullptr);
        KeyMonitor::install(nullptr);
        Accessibility::install(nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        setMicrophones(
            {{"desk", QStringLiteral("Desk microphone")}, {"headset", QStringLiteral("Headset")}});
        makeModel();
        shortcuts = std::make_unique<Shortcuts>(shortcutDefaults, hotKeys, keyMonitor);
    }

    // The machine's microphones, as the audio server and the model list them.
    void setMicrophones(const QList<AudioInput::Device> &present)
    {
        audio.setDevices(present);
        devices.clear();
        for (const AudioInput::Device &device : present)
            devices.append({Microphone::number(device.id), QString::fromUtf8(device.id)});
    }

    GeneralSettingsView &makeView()
    {
        // The new page is constructed before the assignment destroys an earlier one. A test that
        // needs the old page gone first resets view itself.
        view = std::make_unique<GeneralSettingsView>(*model, *shortcuts, seams);
        view->openSoundSettings = [this] { ++soundSettingsOpened; };
        view->resize(640, 900);
        return *view;
    }

    FakeAccessibility accessibility;
    FakeKeyMonitor keyMonitor;
    FakeSpeechRecognizer speech;
    FakeAudioInput audio;
    FakeLoginItem loginItem;
    FakeHotKeys hotKeys;
    // Handed to the page in makeView, so a test that swaps one of these pointers does it before
    // that call.
    GeneralSettingsView::Environment seams{&accessibility, &keyMonitor, &speech, &audio,
                                           &loginItem};
    std::shared_ptr<FakeDefaults> shortcutDefaults = std::make_shared<FakeDefaults>();
    std::unique_ptr<Shortcuts> shortcuts;
    std::unique_ptr<GeneralSettingsView> view;
    int soundSettingsOpened = 0;
};

} // namespace talmora::test
