#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The fuzzer's seed corpus: small, whole database files of every shape our
// writer, the Jet 3 builder of the reader's tests and the fixture libraries
// make. Every seed reads without an error.
namespace lexivox::fuzz {

struct Seed
{
    QString name; // a file name, "<what>.mdb"
    QByteArray bytes;
};

std::vector<Seed> seedCorpus();

} // namespace lexivox::fuzz
