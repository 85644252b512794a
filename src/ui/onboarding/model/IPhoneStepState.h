#pragma once
// What one showing of the iPhone step remembers: whether the link was copied. A new showing
// starts with a new state.

#include <functional>
#include <QObject>
#include <QString>

class IPhoneStepState : public QObject {
    Q_OBJECT
public:
    explicit IPhoneStepState(QObject* parent = nullptr);
    ~IPhoneStepState() override;

    bool copied() const { return copied_; }

    // Puts `link` on the clipboard through `write`, which answers whether the clipboard now
    // holds it. Only a write that took says "Copied"; a failed one changes nothing.
    bool copy(const QString& link, const std::function<bool(const QString&)>& write);

signals:
    void changed();

private:
    bool copied_ = false;
};
