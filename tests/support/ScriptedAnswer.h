#pragma once

#include "devservice/DevService.h"

#include <memory>
#include <string>
#include <utility>

namespace quelm::test {

// An answer for the development service to give: a status and a body, `times` times (-1: until
// its script is cleared), held back by `gate` while one is given.
inline dev::ScriptedResponse scriptedAnswer(int status, std::string body, int times = -1,
                                            std::shared_ptr<dev::Gate> gate = nullptr) {
    dev::ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.times = times;
    r.gate = std::move(gate);
    return r;
}

} // namespace quelm::test
