// The door of the conversion server: listens, and accepts connections on
// the I/O thread up to a capacity, pausing (not spinning) while the
// capacity is reached or the system is out of descriptors.
#ifndef QVB_SERVER_CONNECTION_LISTENER_H_
#define QVB_SERVER_CONNECTION_LISTENER_H_

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <string>

namespace qvb {

class ConnectionListener {
 public:
  // Receives each accepted connection, on the I/O thread.
  using AcceptHandler = std::function<void(boost::asio::ip::tcp::socket)>;

  // Binds `host`:`port` (0: a free port) and listens with a deep backlog.
  // Throws ServiceError "cannot listen on HOST:PORT: <reason>".
  ConnectionListener(boost::asio::io_context& io, const std::string& host,
                     int port);
  ConnectionListener(const ConnectionListener&) = delete;
  ConnectionListener& operator=(const ConnectionListener&) = delete;

  // The port bound.
  int Port() const { return port_; }

  // Starts accepting: each connection goes to `accepted` while fewer than
  // `capacity` are open (accepted and not yet Released). Expects: on the
  // I/O thread or before it runs; once.
  void Start(int capacity, AcceptHandler accepted);
  // One accepted connection is closed. I/O thread only.
  void Released();
  // Accepts what the system has already completed for us (so that it is
  // answered rather than reset), hands it on, and closes the listener: new
  // connections are refused from then on. I/O thread only.
  void Close();

 private:
  void AcceptNext();
  void OnAccepted(const boost::system::error_code& error,
                  boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer pause_;
  std::string where_;
  int port_ = 0;
  int capacity_ = 1;
  int open_ = 0;
  bool accepting_ = false;  // an accept or a pause is pending
  bool closed_ = false;
  AcceptHandler accepted_;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONNECTION_LISTENER_H_
