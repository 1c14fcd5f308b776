#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace lexivox::jet {

enum class ErrorKind
{
    MissingFile,         // the database file does not exist
    Unreadable,          // it exists but cannot be read
    NotJetFile,          // it is not a Jet 3 / Jet 4 database
    WrongPassword,       // the database password does not match
    BadConnectionString, // the connection string is not of the form we build
    MalformedSource,     // a recordset source that is neither a table name nor our one select form
    NoSuchTable,
    NoSuchColumn,
    NotOpen,             // an operation on a closed recordset or past its last row
    InvalidValue,        // writer: a value that does not fit its column
    WriteFailed,         // writer: the file could not be written
};

// An error as a value, with a message that names the file, table, column or row.
// Messages never contain the password or the connection string.
struct Error
{
    ErrorKind kind;
    QString message;
};

// A value or an error. Small on purpose: the project builds as C++20.
template <typename T>
class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_value); }
    T &value() & { return std::get<T>(m_value); }
    T &&value() && { return std::get<T>(std::move(m_value)); }
    const Error &error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

} // namespace lexivox::jet
