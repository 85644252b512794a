#pragma once
// Panel text that wraps onto as many lines as it needs, or onto at most a given number of
// lines with the last one cut at its end. It always takes the height of the lines it shows.

#include "ui/panel/PanelText.h"

#include <QStringList>

class PanelParagraph : public PanelText {
    Q_OBJECT
public:
    PanelParagraph(const QString& text, qreal size, FontWeight weight = FontWeight::regular,
                   QWidget* parent = nullptr);

    // 0 for no limit.
    void setMaximumLines(int lines);
    // How a text too long for the lines allowed is cut: at its end (the default) or in its
    // middle, so that its start and its end both show.
    void setElideMode(Qt::TextElideMode mode);

    // The lines `text` takes at `width` in this paragraph's font and limit, the last one cut.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines of `text` at `width`: all of them, or with `upTo` above 0 the first `upTo` and
    // only as many after them as the last line allowed, cut at its end, could show. `runOn`
    // gets, for each line, whether it ends inside a word that the next line goes on with.
    QStringList wrapped(const QString& text, int width, int upTo = 0,
                        QList<bool>* runOn = nullptr) const;

    // A word is cut to no fewer lines than this, however many the paragraph may take.
    static constexpr int kWordLines = 2;

    int maxLines_ = 0;
    Qt::TextElideMode elide_ = Qt::ElideRight;
};
