#pragma once

// What the app shows of a random project, what a generated program printed for it, and the
// judgement of the one against the other: every printed value equals the app's, or the program
// stops at the element where the app stops, with one "Error: " line naming the element's reason;
// never a value where the app refuses, never a traceback.

#include "elements/code/CodeWriter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct ExpectedLine
{
    QByteArray text; // "variable = value" of a display, "variable: verdict" of a verdict
    bool stable = true; // the same in every evaluation of the app; otherwise drawn at random
};

struct ExpectedElement
{
    QString caption;
    bool failed = false; // the app shows an error
    QString message; // the app's message when it fails
    bool drawn = false; // it reads values drawn at random: numbers in its message may differ
    QList<ExpectedLine> lines[2]; // by language: Python prints text decoded with replacement
};

struct ProjectExpectation
{
    int number = 0;
    bool unstable = false; // the app fails in one evaluation and not in another
    QString requirement; // C++: the OpenSSL release the program needs beyond 3.0
    QList<ExpectedElement> elements; // in program order
    QStringList story;
};

QJsonObject toJson(const ProjectExpectation &expectation);
ProjectExpectation expectationFromJson(const QJsonObject &object);

// The lines a program prints around each element's statements, which nothing an element prints
// can take for its own: each element's number before its statements, and in a program of many
// projects, each project's number, its end and its stop.
QByteArray elementMarker(int element);
QByteArray projectMarker(int project);
QByteArray projectEnd();
QByteArray projectStop();

struct ProjectRun
{
    bool found = false; // the run reached the project
    int reached = -1; // the element it entered last
    QMap<int, QByteArray> printed; // by element: what it printed after its number
    bool completed = false;
    QString error; // the text after "Error: " of its one stop line
    QString fault; // a traceback, a crash or anything else than one stop line
};

// The projects of one run of a C++ program of many projects, by number.
QMap<int, ProjectRun> readProjects(const QByteArray &out);
// The run of a Python program of one project.
ProjectRun readProgram(const QByteArray &out, const QByteArray &err, int exitCode, bool crashed);

// Where a run took place: OpenSSL's minor release 3.x for C++, the package's major release for Python.
struct Runtime
{
    CodeLanguage language = Cpp;
    int release = 0;
};

struct Judgement
{
    QString outcome; // a class for the report
    bool fault = false;
    QString detail;
};

Judgement judge(const ProjectExpectation &expected, const ProjectRun &run, const Runtime &runtime);
