#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <utility>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lexivox::testsupport {

// A bind mount of `source` at `target` (made if missing), for tests that need
// a read-only mount; undone when it goes. Binding needs root: bound() says
// whether it was made.
class BindMount
{
public:
    BindMount(const QString &source, const QString &target) : m_target(QFile::encodeName(target))
    {
        m_bound = ::geteuid() == 0 && QDir().mkpath(target) &&
                  ::mount(QFile::encodeName(source).constData(), m_target.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (m_bound)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool bound() const { return m_bound; }

    // Makes the mount read-only. The flags it has from the mount it binds
    // (nosuid, nodev, noexec, its atime rule) are kept: in a user namespace a
    // remount that would drop them is refused.
    bool makeReadOnly()
    {
        struct statvfs info;
        if (!m_bound || ::statvfs(m_target.constData(), &info) != 0)
            return false;
        unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
        const std::pair<unsigned long, unsigned long> kept[] = {
            {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
            {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME},
        };
        for (const auto &[has, keep] : kept)
            if (info.f_flag & has)
                flags |= keep;
        return ::mount(nullptr, m_target.constData(), nullptr, flags, nullptr) == 0;
    }

private:
    QByteArray m_target;
    bool m_bound = false;
};

} // namespace lexivox::testsupport
