// Gives a fresh copy of security4.fdb the one login a test server needs:
//
//   test_server_login SECURITY_DATABASE USER   (the password on standard input)
//
// The password comes on standard input so that it never shows in a process
// list. The runtime carries no user manager plugin (libSrp.so), so neither
// CREATE USER nor gsec can set a password; instead this writes the row the
// server's built-in SRP login reads, as Firebird's Srp plugin would: a random
// salt and the verifier g^x mod N, where x = SHA-1(salt as hex text,
// SHA-1(user ":" password)). It goes through the embedded engine beside this
// program, with the values as bound parameters.

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <tomcrypt.h>
#include <tommath.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The group every Firebird SRP login uses (srp.cpp of the Firebird sources).
constexpr const char* Prime = "E67D2E994B2F900C3F41F08F5BB2627ED0D49EE1FE767A52EFCD565C"
                              "D6E768812C3E1E9CE8F0A8BEA6CB13CD29DDEBF7A96D4A93B55D488D"
                              "F099A15C89DCB0640738EB2CBDD9A8F7BAB561AB1B0DC1C6CDABF303"
                              "264A08D1BCA932D1F1EE428B619D970F342ABA9A65793B8B2F041AE5"
                              "364350C16F735F56ECBCA87BD57B29E7";
constexpr int Generator = 2;
constexpr std::size_t SaltSize = 32;

void check(mp_err result, const char* what)
{
    if (result != MP_OKAY)
        throw std::runtime_error(std::string("libtommath failed in ") + what);
}

// An mp_int that frees itself.
class BigNumber {
public:
    BigNumber() { check(mp_init(&value_), "mp_init"); }
    ~BigNumber() { mp_clear(&value_); }
    BigNumber(const BigNumber&) = delete;
    BigNumber& operator=(const BigNumber&) = delete;
    mp_int* get() { return &value_; }

    static void fromBytes(BigNumber& number, const Bytes& bytes)
    {
        check(mp_from_ubin(number.get(), bytes.data(), bytes.size()), "mp_from_ubin");
    }
    // big-endian, without leading zero bytes: what the server compares
    Bytes bytes()
    {
        Bytes out(mp_ubin_size(&value_));
        size_t written = 0;
        check(mp_to_ubin(&value_, out.data(), out.size(), &written), "mp_to_ubin");
        out.resize(written);
        return out;
    }
    // upper-case hex without leading zeros: the text the server hands the
    // client as the salt, and so the text both sides hash
    std::string hex()
    {
        int size = 0;
        check(mp_radix_size(&value_, 16, &size), "mp_radix_size");
        std::string text(static_cast<std::size_t>(size), '\0');
        size_t written = 0;
        check(mp_to_radix(&value_, text.data(), text.size(), &written, 16), "mp_to_radix");
        text.resize(std::strlen(text.c_str()));
        return text;
    }

private:
    mp_int value_;
};

Bytes sha1(const std::vector<Bytes>& parts)
{
    hash_state state;
    sha1_init(&state);
    for (const Bytes& part : parts)
        sha1_process(&state, part.data(), static_cast<unsigned long>(part.size()));
    Bytes digest(20);
    sha1_done(&state, digest.data());
    return digest;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Login {
    Bytes salt, verifier;
};

Login srpLogin(const std::string& user, const std::string& password)
{
    std::random_device random;
    Bytes salt(SaltSize);
    for (auto& byte : salt)
        byte = static_cast<unsigned char>(random());
    // The server sends the salt as hex without leading zeros, and node-firebird
    // 2.17.1 finds the key after it only when that text is 64 digits long: a
    // shorter one (a first byte below 0x10, one login in sixteen) fails its
    // handshake. A full-length salt keeps the test servers' logins the same
    // for every client.
    if (salt[0] < 0x10)
        salt[0] = static_cast<unsigned char>(salt[0] + 0x10);

    BigNumber saltNumber;
    BigNumber::fromBytes(saltNumber, salt);
    const Bytes x = sha1({bytesOf(saltNumber.hex()), sha1({bytesOf(user + ":" + password)})});

    BigNumber prime, generator, exponent, verifier;
    check(mp_read_radix(prime.get(), Prime, 16), "mp_read_radix");
    mp_set(generator.get(), Generator);
    BigNumber::fromBytes(exponent, x);
    check(mp_exptmod(generator.get(), exponent.get(), prime.get(), verifier.get()), "mp_exptmod");
    // the salt is stored as the number's bytes, so a leading zero byte goes
    return {saltNumber.bytes(), verifier.bytes()};
}

std::string bytesText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " SECURITY_DATABASE USER  (password on standard input)\n";
        return 2;
    }
    std::string password(std::istreambuf_iterator<char>(std::cin), {});
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    if (password.empty()) {
        std::cerr << argv[0] << ": no password on standard input\n";
        return 2;
    }
    const std::string user = argv[2];
    try {
        db::Connection connection;
        connection.setProtocol(std::string(db::DatabaseProtocol));
        connection.setDatabase(argv[1]);
        connection.setUser(std::string(db::DatabaseUser));
        connection.setLibraryLocation(db::clientLibraryPath(std::filesystem::read_symlink("/proc/self/exe").string()));
        // the columns the server's login query reads, typed as the Srp
        // plugin types them when it creates the table
        try {
            connection.executeImmediate("CREATE TABLE PLG$SRP (PLG$USER_NAME SEC$USER_NAME NOT NULL PRIMARY KEY,"
                                        " PLG$VERIFIER VARCHAR(128) CHARACTER SET OCTETS NOT NULL,"
                                        " PLG$SALT VARCHAR(32) CHARACTER SET OCTETS NOT NULL,"
                                        " PLG$ACTIVE BOOLEAN)");
        } catch (const std::exception&) {
            // a second login: the first made the table (if not, the insert says why)
        }

        const Login login = srpLogin(user, password);
        db::Transaction transaction(connection);
        db::Statement insert(connection, transaction,
                             "INSERT INTO PLG$SRP (PLG$USER_NAME, PLG$VERIFIER, PLG$SALT, PLG$ACTIVE)"
                             " VALUES (?, ?, ?, TRUE)");
        const auto& columns = insert.input().columns();
        std::vector<std::byte> row(insert.input().size());
        const std::array<std::string, 3> values = {user, bytesText(login.verifier), bytesText(login.salt)};
        for (std::size_t i = 0; i < values.size(); ++i) {
            db::ValueCodec::setNull(columns.at(i), row.data(), false);
            db::ValueCodec::writeString(columns.at(i), row.data(), values[i]);
        }
        insert.execute(transaction, row.data());
        transaction.commit();
        connection.disconnect();
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
