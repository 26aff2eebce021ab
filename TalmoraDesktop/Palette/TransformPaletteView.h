#pragma once

#include "Brand/Brand.h"
#include "Palette/PaletteKit.h"

#include <QList>
#include <QWidget>

#include <utility>

class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace talmora {

class InstructionField;
class PaletteCard;
class PaletteChip;
class TransformPalette;

// The palette's content: header, the chips, the source card, the selected action's options,
// the result card and the footer with its buttons. Every piece is read again from the palette
// and the model on each change; the view keeps no state of its own.
class TransformPaletteView : public QWidget
{
    Q_OBJECT

public:
    TransformPaletteView(TransformPalette &palette, bool reduceMotion, QWidget *parent = nullptr);

    TransformPalette &palette() const { return m_palette; }
    // The chip of an action.
    PaletteChip *chip(TransformAction action) const;
    // "tone · normal caps · standard punctuation · language" of the chosen format.
    QString formatSummary() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeChips(bool reduceMotion);
    PaletteCard *makeSourceCard();
    QWidget *makeCustomOptions();
    QWidget *makeFormatOptions();
    QWidget *makeLanguageOptions();
    PaletteCard *makeResultCard();
    QWidget *makeFooter();
    QWidget *makeButtonRow();
    BrandButton *makeButton(const QString &name, const QString &title, BrandButton::Kind kind);
    QLabel *toned(QLabel *label, PaletteKit::Tone tone);

    void refresh();
    void refreshHeader();
    void refreshChips();
    void refreshSource();
    void refreshOptions();
    void refreshResult();
    void refreshFooter();
    void refreshButtons();
    void recolour();

    TransformPalette &m_palette;
    // Labels coloured by a tone, coloured again when the appearance changes.
    QList<std::pair<QLabel *, PaletteKit::Tone>> m_toned;
    QList<PaletteChip *> m_chips;

    QLabel *m_subtitle = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_sourceSymbol = nullptr;
    QLabel *m_sourceTitle = nullptr;
    QLabel *m_sourceCount = nullptr;
    QLabel *m_sourceText = nullptr;
    QWidget *m_customOptions = nullptr;
    InstructionField *m_instruction = nullptr;
    QWidget *m_formatOptions = nullptr;
    QComboBox *m_format = nullptr;
    QLabel *m_formatSummary = nullptr;
    QWidget *m_languageOptions = nullptr;
    QComboBox *m_language = nullptr;
    PaletteCard *m_resultCard = nullptr;
    QLabel *m_resultTitle = nullptr;
    QLabel *m_resultCount = nullptr;
    QStackedWidget *m_resultBody = nullptr;
    QLabel *m_workingLine = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_placeholderTitle = nullptr;
    QLabel *m_placeholderLine = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_problemRow = nullptr;
    QLabel *m_problem = nullptr;
    BrandButton *m_generate = nullptr;
    BrandButton *m_cancel = nullptr;
    BrandButton *m_copy = nullptr;
    BrandButton *m_undo = nullptr;
    BrandButton *m_done = nullptr;
    BrandButton *m_use = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace talmora
