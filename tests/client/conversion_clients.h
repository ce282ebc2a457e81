// Clients converting at once through one service, as a team's desktops
// do: each call on a new connection, as the conversion run makes them,
// and every answer checked against the engine's own diagram.
#ifndef QVB_TESTS_CLIENT_CONVERSION_CLIENTS_H_
#define QVB_TESTS_CLIENT_CONVERSION_CLIENTS_H_

#include <functional>
#include <string>

#include "client/service_client.h"

namespace qvb::testing {

struct ClientTally {
  int right = 0;              // answers equal to the engine's diagram
  int wrong = 0;              // answers that differ from it
  int failed = 0;             // calls that threw
  int stalled = 0;            // calls that took a second or more
  std::string first_failure;  // the message of the first call that threw
};

// Runs `clients` threads that each make `per_client` conversions through
// `factory`, taking turns over bodies of every kind a run sends: a
// one-liner, a loop, a switch, text outside ASCII with XML's special
// characters, and one whose answer runs to tens of kilobytes.
// `at_halfway`, when given, runs once, on the client thread that finishes
// half of all the conversions, while the others go on.
ClientTally RunConversionClients(const ServiceClientFactory& factory,
                                 int clients, int per_client,
                                 const std::function<void()>& at_halfway = {});

}  // namespace qvb::testing

#endif  // QVB_TESTS_CLIENT_CONVERSION_CLIENTS_H_
