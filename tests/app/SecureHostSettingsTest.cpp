// Secure hosts in the window's settings: the "Secure (TLS)" box of the
// connections page and what OK writes of it, the -ctls:// command line and
// hosttlsN of the host list, and the pins the window keeps.
#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "IniFolder.h"
#include "app/Form3.h"
#include "core/IniFile.h"
#include "link/Connection.h"

namespace {

class SecureHostSettings : public IniFolder {
protected:
    // The dialog reads the ini written by given(); the text service turns each id into "T" plus
    // the number, so the box label is expected as T13080.
    std::unique_ptr<TForm3> open() {
        TForm3::Services services;
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        return std::make_unique<TForm3>(ini, CanvasFont{}, std::move(services));
    }
};

TEST_F(SecureHostSettings, TheBoxShowsAndChangesTheChosenHostAndAddsSecureHostsOnPort992) {
    given(
        "[default]\nhostnum=0\n[hosts]\ncount=2\nhostname0=alpha\nhostport0=23\nhostname1=beta\n"
        "hostport1=992\nhosttls1=1\n");
    auto d = open();
    EXPECT_EQ(d->SecureHost->text(), "T13080");
    EXPECT_FALSE(d->SecureHost->isChecked());
    // Choosing another host reloads the box from that host's hosttls flag: beta, index 1, is
    // secure.
    d->HostName->setCurrentIndex(1);
    EXPECT_TRUE(d->SecureHost->isChecked());
    EXPECT_TRUE(d->chosenSecure());

    // The click changes the flag of the host chosen at that moment, so beta is changed before the
    // switch to alpha.
    d->SecureHost->click();  // beta becomes plain
    d->HostName->setCurrentIndex(0);
    EXPECT_FALSE(d->SecureHost->isChecked());
    d->SecureHost->click();  // alpha becomes secure
    d->HostName->setEditText("gamma");
    // With the port left empty, the host is added on 992 because the box is checked.
    d->HostPort->setEditText("");
    d->AddHostBtnClick();  // added secure, as the box says
    EXPECT_EQ(d->HostPort->currentText(), "992");
    // After the add, index 1 is still beta, now shown plain.
    d->HostName->setCurrentIndex(1);
    EXPECT_FALSE(d->SecureHost->isChecked());
    d->OKBtnClick();

    // Read back from disk: alpha gets hosttls0, beta's key is absent rather than written false,
    // and gamma is stored as host 2 on 992 and secure.
    IniFile file(ini);
    EXPECT_TRUE(file.readBool("hosts", "hosttls0", false));
    EXPECT_FALSE(file.contains(inikey::hosttls.at(1))) << text();
    EXPECT_EQ(file.readString("hosts", "hostname2", ""), "gamma");
    EXPECT_EQ(file.readString("hosts", "hostport2", ""), "992");
    EXPECT_TRUE(file.readBool("hosts", "hosttls2", false));
}

TEST_F(SecureHostSettings, APlainHostListIsWrittenWithoutTlsKeysAndLeftoversGo) {
    // hosttls1 is a leftover with no host 1 behind it (count=1); after OK no hosttls key of any
    // number remains.
    given("[hosts]\ncount=1\nhostname0=alpha\nhostport0=23\nhosttls1=1\n");
    auto d = open();
    d->OKBtnClick();
    EXPECT_EQ(text().find("hosttls"), std::string::npos) << text();
}

struct CommandLine {
    const char* argument;
    const char* host;
    const char* port;
    bool secure;
};

TEST(SecureHostCommandLine, TlsSchemeMakesTheHostSecureOnPort992UnlessGiven) {
    const CommandLine cases[] = {
        {"-ctls://orders", "orders", "992", true}, {"-cTLS://orders:4992", "orders", "4992", true},
        {"-corders", "orders", "23", false},       {"-corders:992", "orders", "992", false},
        {"-ctls://", "localhost", "992", true},  // no host: the list's host 0, secure there
    };
    for (const CommandLine& c : cases) {
        SCOPED_TRACE(c.argument);
        AppSession s;
        s.writeIni("[default]\nautoconnect=0\n[hosts]\ncount=1\nhostname0=localhost\nhosttls0=1\n");
        s.answer = BoxResult::No;  // no settings at start
        TForm1& f = s.start({c.argument});
        EXPECT_EQ(f.host(), c.host);
        EXPECT_EQ(f.port(), c.port);
        EXPECT_EQ(f.secureHost(), c.secure);
        EXPECT_EQ(f.connection().secure, c.secure);
        // With no [tls] section the connection gets no CA file.
        EXPECT_EQ(f.connection().caFile, "");
    }
}

TEST(SecureHostPins, PinsAreKeptPerHostAndPortWhateverTheNameCase) {
    AppSession s;
    // The cafile of the [tls] section is handed to the connection.
    s.writeIni("[default]\nautoconnect=0\n[tls]\ncafile=/etc/ca.pem\n");
    TForm1& f = s.start({});
    EXPECT_EQ(f.connection().caFile, "/etc/ca.pem");
    EXPECT_EQ(f.pinnedFingerprint("Orders", "992"), "");
    // Pinning under Orders and reading under orders finds the same pin, and the ini stores it
    // under the lower-case name joined to the port; another port has its own, empty pin.
    ASSERT_TRUE(f.pinFingerprint("Orders", "992", "AA:BB"));
    EXPECT_EQ(f.pinnedFingerprint("orders", "992"), "AA:BB");
    EXPECT_EQ(f.pinnedFingerprint("orders", "993"), "");
    EXPECT_NE(s.readIni().find("[tlspins]"), std::string::npos);
    EXPECT_NE(s.readIni().find("orders:992=AA:BB"), std::string::npos) << s.readIni();
}

}  // namespace
