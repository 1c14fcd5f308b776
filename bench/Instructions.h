#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

// Instruction counts taken by callgrind: unlike times, they hardly move with
// the load of the machine, so a ratio of two counts is the steady figure.
namespace lexivox::bench {

// True inside a process that runs under valgrind.
bool underCallgrind();

// Marks inside a process run by countRegions(): the count from
// startRegion() to endRegion(name) is kept under `name` (all threads).
void startRegion();
void endRegion(const char *name);

// The whole run of `program` under callgrind, to its end. Negative (and
// `error` set) when valgrind or the program fails.
double countProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                    QString *error);

// Runs `program` under callgrind with counting off outside its regions and
// returns, for each region name, the counts in the order they were taken.
std::map<std::string, std::vector<double>> countRegions(const QString &program, const QStringList &arguments,
                                                        const QProcessEnvironment &environment, QString *error);

// The median of counts (0 for none).
double medianOf(std::vector<double> values);

} // namespace lexivox::bench
