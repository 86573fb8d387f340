#pragma once

#include <QByteArray>
#include <QIODevice>

namespace quelm {

// A request body that goes out once. Qt's HTTP stack sends a request again by itself when its
// connection closes before any answer, taking the body from the start; this body refuses to start
// over, so the request fails instead (ContentReSendError). Posted with its Content-Length and
// DoNotBufferUploadDataAttribute, or Qt copies it into a buffer of its own that always starts
// over.
class SendOnceBody : public QIODevice {
    Q_OBJECT
public:
    explicit SendOnceBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
};

} // namespace quelm
