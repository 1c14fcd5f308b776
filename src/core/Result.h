#pragma once

#include <QDebug>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The program's one error convention: an error is a kind and a message that
// names the file, table, column or row (never a password or a connection
// string). A function that gives a value returns Result<T>; one that only
// succeeds or fails returns Status, which is empty on success. Both are
// [[nodiscard]]: an error is handled, passed on, or dropped in words with
// ignoreError().
namespace lexivox {

// What went wrong while reading, writing or flipping a file or a database.
enum class ErrorKind
{
    MissingFile,         // a file that must be there does not exist
    Unreadable,          // it exists but cannot be read
    NotJetFile,          // it is not a Jet 3 / Jet 4 database
    WrongPassword,       // the database password does not match
    BadConnectionString, // the connection string is not of the form we build
    MalformedSource,     // a recordset source that is neither a table name nor our one select form
    NoSuchTable,
    NoSuchColumn,
    NotOpen,      // an operation on a closed recordset or past its last row
    BadData,      // a library's content breaks a rule: a NULL, a number beyond 16 bits, too few rows, ...
    FlipFailed,   // a file could not be made clear or scrambled
    InvalidValue, // writer: a value that does not fit its column
    WriteFailed,  // a file or folder could not be written or moved into place
};

// What went wrong in the toolkit and the editor, above the files themselves.
enum class ToolErrorKind
{
    BadSource,   // a source folder breaks a rule: the message names file and line
    BadArgument, // a tool's argument names something that does not exist (a book, a unit, ...)
    Refused,     // the operation may not run now (the program runs on the library, it is read-only, ...)
};

struct Error
{
    // One kind of either enum; compares equal to that kind and to no other.
    class Kind
    {
    public:
        Kind(ErrorKind kind) : m_kind(kind) {}
        Kind(ToolErrorKind kind) : m_kind(kind) {}

        // The file's kind, or nothing for a toolkit error.
        std::optional<ErrorKind> fileKind() const
        {
            if (const auto *kind = std::get_if<ErrorKind>(&m_kind))
                return *kind;
            return std::nullopt;
        }

        friend bool operator==(const Kind &, const Kind &) = default;

        friend QDebug operator<<(QDebug debug, const Kind &kind)
        {
            QDebugStateSaver saver(debug);
            if (const auto file = kind.fileKind())
                debug.nospace() << "ErrorKind(" << int(*file) << ')';
            else
                debug.nospace() << "ToolErrorKind(" << int(std::get<ToolErrorKind>(kind.m_kind)) << ')';
            return debug;
        }

    private:
        std::variant<ErrorKind, ToolErrorKind> m_kind;
    };

    Kind kind;
    QString message;
};

// Success (empty) or an error: `if (auto error = f()) return error;`.
class [[nodiscard]] Status : public std::optional<Error>
{
public:
    using std::optional<Error>::optional;
};

// A value or an error.
template <typename T> class [[nodiscard]] Result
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
    // The value, or `fallback` on an error (which is then dropped).
    T value_or(T fallback) const & { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_value;
};

// Drops an error on purpose; `why` says in words why nothing is to be done.
inline void ignoreError(const Status &, const char *why)
{
    (void)why;
}

} // namespace lexivox
