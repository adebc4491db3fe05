#pragma once

// What the user types or pastes into "IP-nr telefoon:" reduced to the host and port the status
// page is fetched from: "http://192.168.1.20/" and "192.168.1.20/admin/spacfg.xml" both name
// the phone at 192.168.1.20.

#include <QString>
#include <QStringView>

namespace PhoneAddress {

// host[:port] of typed: blanks around it, a scheme ("http://"), user information ("admin@"),
// and everything from the first "/", "?" or "#" on are dropped. Whatever is left is returned
// as it is, so a wrong address still reaches the fetcher and is reported there.
QString clean(QStringView typed);

} // namespace PhoneAddress
