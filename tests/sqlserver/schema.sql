-- The log objects of the suite's SQL Server schema (version 6.0) as the tests and the
-- benchmarks need them: texts NOT NULL, some in the server's code page (varchar), some Unicode
-- (nvarchar). Runs in a new database as "sa".
CREATE TABLE LogMessages(LogID INTEGER PRIMARY KEY, FunctionID int, ClinicID int,
  PatientID varchar(30) NOT NULL, ImageID varchar(20) NOT NULL,
  ComputerName varchar(100) NOT NULL, UserName varchar(100) NOT NULL,
  ClientName varchar(100) NOT NULL, LinkUser varchar(100) NOT NULL,
  LocationName nvarchar(100) NOT NULL, Version varchar(30) NOT NULL,
  Message nvarchar(4000) NOT NULL, Parameters nvarchar(4000) NOT NULL, LogSource int, ProcID int,
  ErrorText nvarchar(4000) NOT NULL, TimeOfMessage datetime2, LogResult bit);
CREATE VIEW SelectLogMessages AS SELECT * FROM LogMessages;
CREATE PROCEDURE InsertLogMessage @FunctionID int, @ClinicID int, @PatientID nvarchar(30),
  @ImageID nvarchar(20), @LogSource int, @Version nvarchar(30), @LocationName nvarchar(100),
  @ComputerName nvarchar(100), @UserName nvarchar(100), @ClientName nvarchar(100),
  @LinkUser nvarchar(100), @ProcID int, @Message nvarchar(4000), @Parameters nvarchar(4000),
  @LogResult bit, @ErrorText nvarchar(4000), @TimeOfMessage datetime2
AS INSERT INTO LogMessages(FunctionID, ClinicID, PatientID, ImageID, LogSource, Version,
  LocationName, ComputerName, UserName, ClientName, LinkUser, ProcID, Message, Parameters,
  LogResult, ErrorText, TimeOfMessage)
  VALUES(@FunctionID, @ClinicID, @PatientID, @ImageID, @LogSource, @Version, @LocationName,
  @ComputerName, @UserName, @ClientName, @LinkUser, @ProcID, @Message, @Parameters, @LogResult,
  @ErrorText, @TimeOfMessage);
CREATE TABLE Patients(PatientID nvarchar(30) PRIMARY KEY, Name nvarchar(100));
CREATE TABLE ImageInfo(ImageID nvarchar(20) PRIMARY KEY, PatientID nvarchar(30));
