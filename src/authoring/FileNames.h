#pragma once

#include <QString>

// A file's name split at its last dot: the ending after it, which says the
// file's format, and the base before it, which names the word.
namespace lexivox::authoring {

// The part after the last dot, without it; empty when the name has no dot.
inline QString suffixOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The part before the last dot; the whole name when it has no dot.
inline QString baseOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace lexivox::authoring
