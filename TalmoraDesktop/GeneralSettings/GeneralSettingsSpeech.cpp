// The general page's writing preferences and speech sections: output language, insertion,
// spoken language, the speech route and its consent, the microphone and its test.
#include "GeneralSettings/GeneralSettingsView.h"

#include "Brand/Brand.h"
#include "Brand/BrandComboBox.h"
#include "Brand/SettingsKit.h"
#include "Brand/TypeScale.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/DictationProcessingPicker.h"
#include "ChoiceViews/DictationRouteProblem.h"
#include "ChoiceViews/DictationRouteView.h"
#include "ChoiceViews/FormatPreferencesView.h"
#include "Defaults.h"
#include "GeneralSettings/GeneralRows.h"
#include "GeneralSettings/MicrophoneTest.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The flag has the same meaning as the item data of the route picker: true for the online route,
// false for this computer.
QString speechRouteDetail(bool online)
{
    return online ? u"audio goes to OpenAI. adds network wait before text finishing, including "
                    u"in local cleanup mode."_s
                  : u"this computer recognizes English on its own. audio stays here; AI "
                    u"rewrite, if selected, sends the resulting text to OpenAI."_s;
}

QWidget *switchRow(QWidget *leading, Switch *toggle, QWidget *parent)
{
    return GeneralRows::labelledRow(leading, toggle, parent);
}

} // namespace

// Adds the section to the page and to m_moreSections, which ties its visibility to the "more
// options" switch. The pickers made first get the model and look after themselves; only the output
// language and the insertion switch are kept in step by showOutputLanguage.
void GeneralSettingsView::buildWritingPreferences(QVBoxLayout *page)
{
    auto *section = new FormSection(u"writing preferences"_s, this);
    QVBoxLayout *rows = section->rows();
    rows->addWidget(new DictationProcessingPicker(m_model, section));
    rows->addWidget(new DictationRouteView(m_model, false, true, false, section));
    rows->addWidget(new DictationRouteProblem(m_model, false, section));
    rows->addWidget(new FormatPreferencesView(m_model, section));

    m_outputLanguage = new BrandComboBox(section);
    m_outputLanguage->setObjectName(u"mac.settings.outputLanguage"_s);
    // The raw value goes along as item data, so both directions work by value and not by position:
    // the handler turns it back with fromRaw, and showOutputLanguage finds the row with findData.
    for (const TargetLanguage language : TargetLanguage::allCases())
        m_outputLanguage->addItem(ChoiceTexts::outputLanguageTitle(language), language.toRaw());
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex. That lets
    // showOutputLanguage move the selection without writing to the store again.
    connect(m_outputLanguage, &QComboBox::activated, this, [this](int index) {
        const auto language = TargetLanguage::fromRaw(m_outputLanguage->itemData(index).toString());
        // Item data that names no known language leaves the stored choice untouched.
        if (!language)
            return;
        // The store is written before the model refreshes, so the refresh can already see the new
        // language.
        m_model.store()->setDefaultOutputLanguage(*language);
        m_model.refreshWritingPreferences();
    });
    rows->addWidget(GeneralRows::labelledRow(SettingsKit::label(u"default output language"_s,
                                                                TypeScale::font(TypeScale::body),
                                                                SettingsKit::Tone::ink),
                                             m_outputLanguage, section));
    rows->addWidget(SettingsKit::label(u"formats use this language unless you choose an "
                                       u"override. same as spoken preserves your language mix "
                                       u"and script."_s,
                                       TypeScale::font(TypeScale::caption),
                                       SettingsKit::Tone::muted, section));

    m_showTextFirst = new Switch(section);
    m_showTextFirst->setObjectName(u"mac.settings.showTextFirst"_s);
    // The switch is the inverse of the model's flag: switching it on turns automatic insertion
    // off. A click in either direction also sets the insertionExplainedKey value to true. The
    // clicked signal does not come from setChecked, so showing the model's state does not set that
    // value.
    connect(m_showTextFirst, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setAutomaticInsertion(!on);
        m_model.defaults().setValue(QString(insertionExplainedKey), true);
    });
    rows->addWidget(switchRow(
        GeneralRows::settingLabel(u"show me the text first"_s,
                                  u"otherwise it is typed where your cursor is. talmora never "
                                  u"presses send."_s),
        m_showTextFirst, section));
    page->addWidget(section);
    m_moreSections.append(section);

    connect(&m_model, &AppModel::automaticInsertionChanged, this,
            &GeneralSettingsView::showOutputLanguage);
    for (const auto signal : {&AppModel::targetLanguageChanged, &AppModel::spokenLanguageChanged})
        connect(&m_model, signal, this, &GeneralSettingsView::showOutputLanguage);
    showOutputLanguage();
}

// The output language is read from the shared store each time, as other windows change it.
void GeneralSettingsView::showOutputLanguage()
{
    // When the stored language is not in the list, findData gives -1 and the picker shows no
    // selection.
    m_outputLanguage->setCurrentIndex(
        m_outputLanguage->findData(m_model.store()->defaultOutputLanguage().toRaw()));
    m_showTextFirst->setChecked(!m_model.automaticInsertion());
}

// Builds the spoken language, the speech route, the consent and the microphone rows in the order
// they appear. Their handlers only write to the model; the model's change signals then bring
// showSpeechRoute, which sets the language, route and consent controls together.
void GeneralSettingsView::buildSpeech(QVBoxLayout *page)
{
    auto *section = new FormSection(u"speech"_s, this);
    QVBoxLayout *rows = section->rows();

    m_spokenLanguage = new BrandComboBox(section);
    m_spokenLanguage->setObjectName(u"mac.settings.spokenLanguage"_s);
    // The rows follow the order of SpokenLanguage::all(), and both the handler and showSpeechRoute
    // use the position in that list as the row number. Sorting the picker or leaving out an entry
    // here would select the wrong language.
    for (const SpokenLanguage &language : SpokenLanguage::all())
        m_spokenLanguage->addItem(language.name, language.code);
    connect(m_spokenLanguage, &QComboBox::activated, this,
            [this](int index) { m_model.setSpokenLanguage(SpokenLanguage::all().at(index)); });
    rows->addWidget(GeneralRows::labelledRow(
        SettingsKit::label(u"i speak"_s, TypeScale::font(TypeScale::body), SettingsKit::Tone::ink),
        m_spokenLanguage, section));

    m_speechRoute = new BrandComboBox(section);
    m_speechRoute->setObjectName(u"mac.settings.speechRoute"_s);
    // The handler reads the item data, but showSpeechRoute selects by position: row 0 is this
    // computer, row 1 is online. The two items have to keep this order.
    m_speechRoute->addItem(u"on this computer · English"_s, false);
    m_speechRoute->addItem(u"online · every language"_s, true);
    connect(m_speechRoute, &QComboBox::activated, this,
            [this](int index) { m_model.setCloudSpeech(m_speechRoute->itemData(index).toBool()); });
    QWidget *routeLabel = GeneralRows::settingLabel(u"speech recognition"_s, QString());
    // The detail is made empty and filled by showSpeechRoute. It is found by its object name, so
    // settingLabel has to create a label called "detail" even for an empty text, or the pointer
    // used later would be null.
    m_speechRouteDetail = routeLabel->findChild<QLabel *>(u"detail"_s);
    rows->addWidget(GeneralRows::labelledRow(routeLabel, m_speechRoute, section));

    m_consent = new Switch(section);
    m_consent->setObjectName(u"mac.settings.audioConsent"_s);
    connect(m_consent, &QAbstractButton::clicked, &m_model, &AppModel::setCloudAudioConsent);
    // The whole row is kept in a field, as showSpeechRoute hides the label together with the
    // switch.
    m_consentRow = switchRow(GeneralRows::settingLabel(u"send my audio to OpenAI"_s,
                                                       u"online listening needs this consent."_s),
                             m_consent, section);
    rows->addWidget(m_consentRow);
    buildMicrophoneRows(section);
    page->addWidget(section);
    m_moreSections.append(section);

    for (const auto signal : {&AppModel::spokenLanguageChanged, &AppModel::cloudSpeechChanged,
                              &AppModel::cloudAudioConsentChanged})
        connect(&m_model, signal, this, &GeneralSettingsView::showSpeechRoute);
    showSpeechRoute();
}

void GeneralSettingsView::showSpeechRoute()
{
    // indexOf gives -1 for a language outside the list, which leaves the picker without a
    // selection.
    m_spokenLanguage->setCurrentIndex(SpokenLanguage::all().indexOf(m_model.spokenLanguage()));
    const bool online = m_model.cloudSpeech();
    m_speechRoute->setCurrentIndex(online ? 1 : 0);
    m_speechRouteDetail->setText(speechRouteDetail(online));
    m_consent->setChecked(m_model.cloudAudioConsent());
    // The row stays while consent is given, even on the local route, so that the user can still
    // withdraw it. It is hidden only when speech is local and there is no consent.
    m_consentRow->setVisible(online || m_model.cloudAudioConsent());
}

void GeneralSettingsView::buildMicrophoneRows(FormSection *section)
{
    m_microphonePicker = new BrandComboBox(section);
    m_microphonePicker->setObjectName(u"mac.settings.microphone"_s);
    connect(m_microphonePicker, &QComboBox::activated, this, [this](int index) {
        // The item data is the device number, with 0 for the system default. The numbers come from
        // showMicrophones, so a change of their type there has to be matched here.
        m_model.setMicrophoneID(m_microphonePicker->itemData(index).toUInt());
    });
    section->rows()->addWidget(GeneralRows::labelledRow(
        SettingsKit::label(u"microphone"_s, TypeScale::font(TypeScale::body),
                           SettingsKit::Tone::ink),
        m_microphonePicker, section));

    auto *test = new QWidget(section);
    auto *testLayout = new QHBoxLayout(test);
    testLayout->setContentsMargins(0, 0, 0, 0);
    m_levelBar = new QProgressBar(test);
    m_levelBar->setObjectName(u"mac.settings.microphoneLevel"_s);
    m_levelBar->setAccessibleName(u"microphone input level"_s);
    // A range of 1000 lets the bar follow small changes of the level, which showMicrophoneTest
    // multiplies by the same number.
    m_levelBar->setRange(0, 1000);
    m_levelBar->setTextVisible(false);
    m_levelBar->setFixedSize(120, 8);
    m_testButton = new BrandButton(u"test"_s, BrandButton::Kind::outline, false, test);
    m_testButton->setObjectName(u"mac.settings.microphoneTest"_s);
    connect(m_testButton, &QAbstractButton::clicked, this,
            &GeneralSettingsView::toggleMicrophoneTest);
    testLayout->addWidget(m_levelBar, 0, Qt::AlignVCenter);
    testLayout->addWidget(m_testButton, 0, Qt::AlignVCenter);
    section->rows()->addWidget(GeneralRows::labelledRow(
        GeneralRows::settingLabel(u"can it hear you?"_s, u"nothing is saved."_s), test, section));
    m_microphoneProblem = GeneralRows::alarmLine(section);
    m_microphoneProblem->setObjectName(u"mac.settings.microphoneProblem"_s);
    section->rows()->addWidget(m_microphoneProblem);

    // The test reports its state, its level and its problem through one slot. It runs for each
    // level change too, so work added to showMicrophoneTest is repeated throughout a test.
    for (const auto signal : {&MicrophoneTest::runningChanged, &MicrophoneTest::levelChanged,
                              &MicrophoneTest::problemChanged})
        connect(m_microphone, signal, this, &GeneralSettingsView::showMicrophoneTest);
    connect(&m_model, &AppModel::microphoneIDChanged, this,
            &GeneralSettingsView::microphoneChanged);
    // The picker is still empty and the test button shows its starting text, so both are brought
    // to the current state before any signal arrives.
    showMicrophones();
    showMicrophoneTest();
}

// Rebuilds the picker from m_devices, when the section is made and again after refreshPermissions
// has read the devices anew. Clearing and refilling emits no activated signal, so the chosen
// microphone in the model is not overwritten. If the chosen one is no longer listed, findData
// gives -1 and no row is selected, while the model keeps its number.
void GeneralSettingsView::showMicrophones()
{
    m_microphonePicker->clear();
    m_microphonePicker->addItem(u"system default"_s, 0u);
    for (const Microphone &device : std::as_const(m_devices))
        m_microphonePicker->addItem(device.name, Microphone::number(device.id));
    m_microphonePicker->setCurrentIndex(m_microphonePicker->findData(m_model.microphoneID()));
}

void GeneralSettingsView::showMicrophoneTest()
{
    const bool running = m_microphone->running();
    // A level of 0.25 becomes 250 on the bar's scale of 1000. QProgressBar ignores values outside
    // its range, so a level above 1 would leave the bar where it was.
    m_levelBar->setValue(int(m_microphone->level() * 1000));
    m_testButton->setText(running ? u"stop"_s : u"test"_s);
    m_testButton->setAccessibleName(running ? u"stop microphone test"_s : u"test microphone"_s);
    // No test while an operation prepares, listens, processes or inserts.
    m_testButton->setEnabled(m_model.captureState() == AppModel::CaptureState::idle);
    GeneralRows::showProblem(m_microphoneProblem, m_microphone->problem());
}

// A test never goes on recording a microphone that is no longer the chosen one.
void GeneralSettingsView::microphoneChanged()
{
    // The choice can change without a click in this picker, so the row is looked up again from the
    // model's number.
    m_microphonePicker->setCurrentIndex(m_microphonePicker->findData(m_model.microphoneID()));
    m_microphone->stop();
}

// One button starts and stops the test, and the test's own running state decides which, so the
// page keeps no second flag that could disagree.
void GeneralSettingsView::toggleMicrophoneTest()
{
    if (m_microphone->running()) {
        m_microphone->stop();
        return;
    }
    // The source is asked for at each start, so the test uses the microphone chosen at that
    // moment. Without a source, the error becomes the test's problem: problemChanged then shows it
    // in the alarm line and also refreshes the permission rows.
    const auto source = m_model.microphoneSource();
    if (!source) {
        m_microphone->setProblem(source.error());
        return;
    }
    m_microphone->start(*source);
}

} // namespace talmora
