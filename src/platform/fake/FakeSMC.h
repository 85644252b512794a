#pragma once
#include "platform/SMCTransport.h"

#include <map>
#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {

// A system management controller in memory: keys with a type and value bytes, answering the
// key-info and read-key commands as the real one does, and keeping every call it got.
class FakeSMC : public SMCTransport {
public:
    struct Key {
        QString type;           // four characters, e.g. "fpe2"
        QByteArray bytes;       // the value
        int infoSize = -1;      // the size that key info reports; -1 means bytes.size()
        quint8 valueResult = 0; // the result byte of a read-key command
    };
    void setKey(const QString& key, Key value) { keys_[key] = std::move(value); }
    void removeKey(const QString& key) { keys_.erase(key); }
    // Every call fails at the transport (the user client refused it).
    void setBroken(bool broken) { broken_ = broken; }

    struct Call {
        quint32 selector = 0;
        Record input{};
    };
    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    std::optional<Record> callStructMethod(quint32 selector, const Record& input) override;

    // The result byte for a key the controller does not know.
    static constexpr quint8 kKeyNotFound = 0x84;

private:
    std::map<QString, Key> keys_;
    std::vector<Call> calls_;
    bool broken_ = false;
};

} // namespace platform
