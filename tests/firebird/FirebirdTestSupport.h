#pragma once
// Shared pieces of the Firebird tests: the kind's registry with a language stand-in, an
// application log that records its lines, connections made from settings, and an
// administrator's connection (SYSDBA) that sets up and inspects rows behind the kind's back.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FirebirdTestServer.h"
#include "core/KrnApp.h"
#include "core/KrnError.h"
#include "core/KrnLangIntf.h"
#include "firebird/FirebirdDbSettings.h"
#include "firebird/Ov3FirebirdConnection.h"
#include "settings/KrnIniFileStorage.h"
#include "settings/KrnMemStorage.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestDoubles.h"

struct TLogin {
  std::string User;
  std::string Password;
  std::string DbFilename;
  std::string ClientDllFn;
  std::string Server = FirebirdTestServer::Instance().Server();
  int ConnectTimeout = 15;
};

inline TLogin Login(std::string user, std::string password) {
  TLogin l;
  l.User = std::move(user);
  l.Password = std::move(password);
  return l;
}

class FirebirdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FirebirdTestServer::Instance().Started()) << "no Firebird test server";
    list.AddDependency("TKrnLangIntf", lang.get(), false);
    factory = RegisterFirebirdKind(list);
    log = KrnNew<TRecordingLog>();
    core.ApplicationLog = TIntf<IApplicationLog>(log);
    SetApplicationCore(&core);
  }
  void TearDown() override {
    SetApplicationCore(nullptr);
    if (admin_.isValid()) {
      admin_.close();
      admin_ = QSqlDatabase();
      QSqlDatabase::removeDatabase(QStringLiteral("ovtest_admin"));
    }
  }

  // A connection created from a store that holds the login, not yet activated.
  std::unique_ptr<TOv3FirebirdConnection> NewConnection(const TLogin& login) {
    std::unique_ptr<TObjectSettings> s = factory->CreateSettings();
    auto* fs = CheckedCast<TFirebirdDbSettings>(s.get());
    fs->Server = login.Server;
    fs->User = login.User;
    fs->Password = login.Password;
    fs->DbFilename =
        login.DbFilename.empty() ? FirebirdTestServer::Instance().DbFile() : login.DbFilename;
    fs->ClientDllFn = login.ClientDllFn;
    fs->ConnectTimeout = login.ConnectTimeout;
    TIntf<ISettingsStorage> store(KrnNew<TMemStorage>());
    fs->SaveToStorage(*store);
    return std::unique_ptr<TOv3FirebirdConnection>(
        CheckedCast<TOv3FirebirdConnection>(factory->CreateObjectFromStorage(*store).release()));
  }
  // A DbCfg.ini in dir written by the kind's own settings record (the password enciphered).
  std::string DbCfg(const TempDir& dir,
                    const std::string& server = FirebirdTestServer::Instance().Server(),
                    const std::string& dbFile = FirebirdTestServer::Instance().DbFile(),
                    const TLogin& login = Login(FirebirdTestServer::AdminUser,
                                                FirebirdTestServer::AdminPassword),
                    const std::string& file = "DbCfg.ini") {
    std::unique_ptr<TObjectSettings> s = factory->CreateSettings();
    auto* fs = CheckedCast<TFirebirdDbSettings>(s.get());
    fs->Server = server;
    fs->User = login.User;
    fs->Password = login.Password;
    fs->DbFilename = dbFile;
    const std::string path = dir / file;
    TIntf<ISettingsStorage> store(KrnNew<TIniFileStorage>(path, false, false));
    fs->SaveToStorage(*store);
    return path;
  }
  // Activated as SYSDBA.
  std::unique_ptr<TOv3FirebirdConnection> OpenAdmin() {
    auto c = NewConnection(Login(FirebirdTestServer::AdminUser, FirebirdTestServer::AdminPassword));
    c->Activate(true);
    return c;
  }

  // The administrator's own connection; every statement commits at once.
  QSqlDatabase& Admin() {
    if (!admin_.isValid()) {
      admin_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("ovtest_admin"));
      admin_.setHostName(QStringLiteral("127.0.0.1"));
      admin_.setPort(FirebirdTestServer::Instance().Port());
      admin_.setDatabaseName(QString::fromStdString(
          AdminDb.empty() ? FirebirdTestServer::Instance().DbFile() : AdminDb));
      admin_.setUserName(QString::fromLatin1(FirebirdTestServer::AdminUser));
      admin_.setPassword(QString::fromLatin1(FirebirdTestServer::AdminPassword));
      admin_.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
      if (!admin_.open()) ADD_FAILURE() << admin_.lastError().text().toStdString();
    }
    return admin_;
  }
  // Runs a statement with positional values; fails the test on an error.
  QSqlQuery Sql(const std::string& statement, const std::vector<QVariant>& values = {}) {
    QSqlQuery q(Admin());
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromStdString(statement)))
      ADD_FAILURE() << statement << ": " << q.lastError().text().toStdString();
    for (const auto& v : values) q.addBindValue(v);
    if (!q.exec()) ADD_FAILURE() << statement << ": " << q.lastError().text().toStdString();
    return q;
  }
  // The single value of a one-row query.
  QVariant SqlValue(const std::string& statement, const std::vector<QVariant>& values = {}) {
    QSqlQuery q = Sql(statement, values);
    return q.next() ? q.value(0) : QVariant();
  }

  // Another program holding the table "LOGMESSAGE" reserved for its own writes until it ends,
  // as a maintenance job might: isql-fb in a transaction of its own. Fails the test when the
  // reservation is not seen within a few seconds.
  std::unique_ptr<ChildProcess> HoldLogTable() {
    auto isql = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/isql-fb", "-q", "-user", FirebirdTestServer::AdminUser, "-password",
        FirebirdTestServer::AdminPassword,
        FirebirdTestServer::Instance().Server() + ":" + FirebirdTestServer::Instance().DbFile()});
    isql->Write(
        "SET TRANSACTION WAIT RESERVING \"LOGMESSAGE\" FOR PROTECTED WRITE;\n"
        "SELECT COUNT(*) FROM \"LOGMESSAGE\";\n");
    // isql-fb answers the count once the reservation is in place.
    auto counted = [&] {
      const size_t rule = isql->out.find("==");
      return rule != std::string::npos &&
             isql->out.find_first_of("0123456789", rule) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!counted() && std::chrono::steady_clock::now() < deadline)
      isql->ReadOutput(isql->out.size() + 1, std::chrono::milliseconds(200));
    if (!counted()) ADD_FAILURE() << "isql-fb did not reserve the table: " << isql->err;
    return isql;
  }

  // The database that Admin() opens: the test database unless set before its first use.
  std::string AdminDb;
  std::unique_ptr<TFakeLang> lang = std::make_unique<TFakeLang>();
  TSettingsObjectFactoryList list{"test"};
  TSettingsObjectFactory* factory = nullptr;
  TApplicationBaseCore core{nullptr, false};
  TRecordingLog* log = nullptr;

 private:
  QSqlDatabase admin_;
};
