#!/usr/bin/python3
"""Usage: validate_json.py SCHEMA DEFINITION FILE...

Every line of each FILE must be a JSON object that the schema's DEFINITION
("" for the whole schema: anything --json prints) accepts. The schema lets
readers ignore fields it does not name; here every field must be named, so
that a field printed but not described fails."""
import copy
import json
import sys

import jsonschema


def strict(node):
    if isinstance(node, dict):
        if "properties" in node:
            node["additionalProperties"] = False
        for value in node.values():
            strict(value)
    elif isinstance(node, list):
        for value in node:
            strict(value)
    return node


def main():
    schema = strict(copy.deepcopy(json.load(open(sys.argv[1], encoding="utf-8"))))
    if sys.argv[2]:
        schema = {"$schema": schema["$schema"], "$defs": schema["$defs"],
                  "$ref": "#/$defs/" + sys.argv[2]}
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    for name in sys.argv[3:]:
        with open(name, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                try:
                    value = json.loads(line)
                    validator.validate(value)
                except (ValueError, jsonschema.ValidationError) as error:
                    failures += 1
                    message = error.message if hasattr(error, "message") else str(error)
                    print(f"{name}:{number}: {message}\n  {line.rstrip()}", file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
