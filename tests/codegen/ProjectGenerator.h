#pragma once

// Projects nobody wrote by hand: random chains and DAGs of two to eight elements over the whole
// catalogue, options drawn from what each widget offers, texts of every kind, and keys of every
// family in every form and delivery, each key-taking operation also given keys of the others.

#include "KeyPool.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <random>

namespace graph {
class GraphScene;
class ModelRegistry;
} // namespace graph

struct RandomProject
{
    int number = 0;
    std::shared_ptr<graph::GraphScene> scene;
    QStringList story; // how each element was drawn, for messages
};

class ProjectGenerator
{
public:
    ProjectGenerator(std::shared_ptr<graph::ModelRegistry> registry, const KeyPool &pool, quint64 seed);
    ~ProjectGenerator();
    ProjectGenerator(const ProjectGenerator &) = delete;
    ProjectGenerator &operator=(const ProjectGenerator &) = delete;

    // The next project; the same seed gives the same projects, keys and random bytes apart.
    RandomProject next(int number);

    struct Survey; // the catalogue as the projects use it

private:
    std::shared_ptr<graph::ModelRegistry> registry;
    const KeyPool &pool;
    std::mt19937_64 random;
    std::unique_ptr<Survey> survey;
};
