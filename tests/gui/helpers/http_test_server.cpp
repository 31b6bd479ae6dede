/*
 * Serves canned HTTP answers from a QTcpServer made inside run, so its sockets live on this
 * thread. The constructor starts the thread and waits until run has bound a free loopback port.
 * SetAnswer fills the path-to-answer map, and each request's path and Accept header are kept for
 * Requests; both are shared with the test thread under lock_.
 */
#include "helpers/http_test_server.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

namespace qor::gui::test {
namespace {

QByteArray Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

HttpTestServer::HttpTestServer() {
    // The loop returns only once run has set port_ and ready_, so BaseUrl never reads port 0.
    QMutexLocker locker(&ready_lock_);
    start();
    while (!ready_) started_.wait(&ready_lock_);
}

HttpTestServer::~HttpTestServer() {
    // quit ends the exec loop of run, and wait joins the thread before the members go.
    quit();
    wait();
}

QString HttpTestServer::BaseUrl() const { return QString("http://127.0.0.1:%1/").arg(port_); }

void HttpTestServer::SetAnswer(const QByteArray& path, Answer answer) {
    QMutexLocker locker(&lock_);
    answers_[path] = std::move(answer);
}

QList<Request> HttpTestServer::Requests() const {
    QMutexLocker locker(&lock_);
    return requests_;
}

void HttpTestServer::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // peek leaves the bytes queued, so a head that arrives in pieces is checked again,
                // whole, at the next readyRead.
                const QByteArray received = socket->peek(64 * 1024);
                if (!received.contains("\r\n\r\n")) return;  // the request's head is not complete yet
                socket->readAll();
                const QList<QByteArray> lines = received.left(received.indexOf("\r\n\r\n")).split('\n');
                Request request;
                // The path is the request line's second word: GET /api/x HTTP/1.1 gives /api/x.
                request.path = lines.value(0).split(' ').value(1);
                for (const QByteArray& line : lines) {
                    if (line.toLower().startsWith("accept:")) request.accept = line.mid(7).trimmed();
                }
                Answer answer{404, "not found"};
                {
                    QMutexLocker locker(&lock_);
                    requests_ << request;
                    answer = answers_.value(request.path, answer);
                }
                // A declaredLength of zero or more replaces the body's size in Content-Length.
                const qint64 length = answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size();
                const QByteArray location =
                    answer.location.isEmpty() ? QByteArray() : "\r\nLocation: " + answer.location;
                socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + Reason(answer.status) +
                              "\r\nContent-Length: " + QByteArray::number(length) + location +
                              "\r\nConnection: close\r\n\r\n" + answer.body);
                socket->disconnectFromHost();
            });
        }
    });
    {
        QMutexLocker locker(&ready_lock_);
        port_ = server.serverPort();
        ready_ = true;
        started_.wakeAll();
    }
    exec();
}

}  // namespace qor::gui::test
