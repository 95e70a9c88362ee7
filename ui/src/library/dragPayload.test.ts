import { describe, expect, it } from "vitest";
import { parseDragPayload } from "./dragPayload";

describe("parseDragPayload", () => {
  const field = { kind: "field", field: "gpsLat", value: "48.85661234", label: "Latitude" };
  const group = { kind: "group", fields: [{ field: "aperture", value: "2.84" }], label: "Exposure" };
  const keywords = { kind: "keywords", keywords: ["Paris", "Seine"], label: "Keywords" };
  it.each<[string, unknown, unknown]>([
    ["a field", field, field],
    ["a group", group, group],
    ["an empty group", { ...group, fields: [] }, { ...group, fields: [] }],
    ["a keyword list", keywords, keywords],
    ["an unknown field key", { ...field, field: "path" }, null],
    ["a numeric value", { ...field, value: 48.8 }, null],
    ["a group with an unknown key", { ...group, fields: [{ field: "id", value: "1" }] }, null],
    ["a group whose fields are not a list", { ...group, fields: "aperture" }, null],
    ["keywords that are not all texts", { ...keywords, keywords: ["a", 2] }, null],
    ["a missing label", { kind: "field", field: "title", value: "x" }, null],
    ["an unknown kind", { ...field, kind: "photo" }, null],
    ["a list", [field], null],
    ["plain text", "Paris", null],
  ])("%s", (_name, value, want) => {
    const text = typeof value === "string" ? value : JSON.stringify(value);
    expect(parseDragPayload(text)).toEqual(want);
  });

  it("carries only the known members", () => {
    expect(parseDragPayload(JSON.stringify({ ...field, extra: 1 }))).toEqual(field);
  });
});
