#pragma once

class Diagram;

// What a routed drawing costs a reader: the points where wires of different nets cross,
// and the length of all wires (a shared stretch counted for every wire along it).
struct RouteScore
{
    long long crossings = 0;
    double length = 0;

    bool betterThan(const RouteScore &other) const
    {
        return crossings != other.crossings ? crossings < other.crossings : length < other.length - 0.5;
    }
};

RouteScore scoreRoutes(const Diagram &diagram);
