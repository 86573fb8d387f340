#pragma once

#include <QString>

#include <exception>

namespace quelm {

// Base of every error the client throws. Request layers throw; stores and AppState
// catch at their boundary and show description().
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The description of any exception that reaches a boundary.
QString describeError(const std::exception& e);

} // namespace quelm
