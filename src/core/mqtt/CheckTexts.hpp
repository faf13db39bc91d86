#pragma once
// The texts of the broker check: rows of the string table, with
// %1, %2, ... standing for the values joined into them.
#include "lang/StringTable.hpp"

namespace tessivor::mqtt::texts {

enum Row : int {
    // stage names, for the window
    TestConnection = 2400,
    StageFiles = 2401,
    StageName = 2402,
    StageTcp = 2403,
    StageTls = 2404,
    StageMqtt = 2405,
    StageSubscribe = 2406,
    StageRoundTrip = 2407,
    // files
    FilesTlsOff = 2410,
    FilesNoServerCert = 2411,
    FilesNoClientCert = 2412,
    FilesNoClientKey = 2413,
    FilesMissing = 2414,
    FilesNotBareName = 2415,
    FilesNoCertificate = 2416,
    FilesNoKey = 2417,
    FilesWrongPassword = 2418,
    FilesKeyMismatch = 2419,
    FilesExpired = 2420,
    FilesNotYetValid = 2421,
    FilesOk = 2422,
    FilesNoPassword = 2423,
    FilesOutsideProject = 2424,
    FilesDetail = 2425,
    // name
    NameEmpty = 2430,
    NameNotAHost = 2431,
    NameUnknown = 2432,
    NameTimeout = 2433,
    // tcp
    TcpConnected = 2440,
    TcpRefused = 2441,
    TcpUnreachable = 2442,
    TcpTimeout = 2443,
    TcpFailed = 2444,
    TcpBadPort = 2445,
    // tls
    TlsOff = 2450,
    TlsTrusted = 2451,
    TlsNotChecked = 2452,
    TlsUnknownCa = 2453,
    TlsNameMismatch = 2454,
    TlsExpired = 2455,
    TlsNotYetValid = 2456,
    TlsClientRejected = 2457,
    TlsNotTls = 2458,
    TlsFailed = 2459,
    TlsTimeout = 2460,
    TlsNotAccepted = 2461,
    TlsClosed = 2462,
    TlsChainCert = 2463,
    TlsChainIssuer = 2464,
    TlsChainNames = 2465,
    TlsChainValidity = 2466,
    TlsNoAnswer = 2467,
    TlsClientUnknownCa = 2468,
    TlsClientRequired = 2469,
    // mqtt
    MqttAccepted = 2470,
    MqttBadProtocol = 2471,
    MqttIdRejected = 2472,
    MqttUnavailable = 2473,
    MqttBadLogin = 2474,
    MqttNotAuthorised = 2475,
    MqttRefused = 2476,
    MqttTimeout = 2477,
    MqttClosed = 2478,
    MqttDeviceId = 2479,
    MqttCannotStart = 2480,
    MqttClosedPlain = 2481,
    // subscribe
    SubNone = 2485,
    SubAccepted = 2486,
    SubRefused = 2487,
    SubInvalid = 2488,
    SubBadQos = 2489,
    SubTimeout = 2490,
    SubAcceptedFirst = 2491,
    SubShared = 2493,
    // round trip
    RtNotAsked = 2495,
    RtBack = 2496,
    RtBadTopic = 2497,
    RtProjectTopic = 2498,
    RtSubRefused = 2499,
    RtNotBack = 2500,
    // any stage
    Cancelled = 2501,
    // the window
    ButtonHint = 2502,
    WindowSubtitle = 2503,
    LineWaiting = 2504, // then running, passed, failed, skipped, cancelled, not run
    LineFormat = 2511,
    SummaryRunning = 2512,
    SummaryEnding = 2513,
    SummaryPassed = 2514,
    SummaryFailed = 2515,
    SummaryCancelled = 2516,
    CancelButton = 2517,
    CancelHint = 2518,
    CloseButton = 2519,
    CloseHint = 2520,
    StageListName = 2521,
    // rows above the original table
    MqttAcceptedNoWill = 6500,
    EndBrokerClosed = 6501,
    EndProtocol = 6502,
    EndKeepAlive = 6503,
    EndNetwork = 6504,
    EndOther = 6505,
    SubNotSent = 6506,
    RtNotSent = 6507,
    MqttNotMqtt = 6508,
    MqttNotMqttPlain = 6509,
    SubTimeoutSome = 6510,
};

// The row's text with %1, %2, ... replaced by `args` in order.
using lang::say;

} // namespace tessivor::mqtt::texts
