#!/usr/bin/python3
"""Small stand-in ONNX models for tests, built with python3-onnx (run it with
/usr/bin/python3). The real model files cannot be downloaded here; these
graphs are loaded by the product's real loading code instead.

Command line:  onnx_models.py OUT.onnx 'SPEC-JSON'
or from Python: build(spec) -> bytes, write(path, spec).

SPEC:
  {"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]}, ...],
   "output": {...}}
  shape entries are numbers or names (dynamic dimensions); types are "int64"
  or "float".
  output kinds:
   {"kind": "echo", "prefix": [0.95], "scale": [0.001, 1, 0.1], "tone": 0}
       one float vector: the prefix values, then `tone` samples of a 440 Hz
       sine at 24 kHz (amplitude 0.5; none by default), then every input in
       order cast to float, flattened and multiplied by its scale (1 when not
       given). Tests read the inputs back from the output.
   {"kind": "constant", "values": [0.5, "nan", "inf", "-inf"]}
       a float vector of fixed values (the inputs are only declared).
   {"kind": "identity", "input": "tokens"}
       the named input as it is (of its own element type).
   {"kind": "scaled", "input": "x", "scale": 0.5, "shape": [1, 1, 4, 4]}
       the named float input times scale, optionally reshaped.
   {"kind": "channel", "input": "x", "index": 0}
       the sigmoid of one channel of an NCHW float input (a cut-out mask that
       keeps what is bright in that channel).
  "no_output": true builds a graph that declares no output; "opset" picks the
  opset (13 by default); "pad_floats": n adds an unused weight of n floats
  (a file of realistic size for download tests).
"""
import json
import math
import sys

import onnx
from onnx import TensorProto, helper

_TYPES = {"int64": TensorProto.INT64, "float": TensorProto.FLOAT}


def _float(v):
    return float(v)


def build(spec):
    nodes, inits = [], []
    inputs = []
    for i in spec.get("inputs", []):
        inputs.append(helper.make_tensor_value_info(i["name"], _TYPES[i.get("type", "float")], i["shape"]))
    out = spec.get("output", {"kind": "constant", "values": [0.0]})
    kind = out["kind"]
    out_type = TensorProto.FLOAT
    if kind == "echo":
        parts = []
        prefix = out.get("prefix", [])
        if prefix:
            inits.append(helper.make_tensor("prefix", TensorProto.FLOAT, [len(prefix)], [_float(v) for v in prefix]))
            parts.append("prefix")
        tone = int(out.get("tone", 0))
        if tone:
            wave = [0.5 * math.sin(2 * math.pi * 440 * k / 24000) for k in range(tone)]
            inits.append(helper.make_tensor("tone", TensorProto.FLOAT, [tone], wave))
            parts.append("tone")
        inits.append(helper.make_tensor("flat", TensorProto.INT64, [1], [-1]))
        scales = out.get("scale", [])
        for k, i in enumerate(spec.get("inputs", [])):
            name = i["name"]
            src = name
            if i.get("type", "float") != "float":
                nodes.append(helper.make_node("Cast", [name], [name + "_f"], to=TensorProto.FLOAT))
                src = name + "_f"
            scale = scales[k] if k < len(scales) else 1.0
            inits.append(helper.make_tensor(name + "_scale", TensorProto.FLOAT, [], [float(scale)]))
            nodes.append(helper.make_node("Mul", [src, name + "_scale"], [name + "_s"]))
            nodes.append(helper.make_node("Reshape", [name + "_s", "flat"], [name + "_v"]))
            parts.append(name + "_v")
        nodes.append(helper.make_node("Concat", parts, ["out"], axis=0))
        out_shape = ["m"]
    elif kind == "constant":
        vals = [_float(v) for v in out["values"]]
        nodes.append(helper.make_node("Constant", [], ["out"],
                                      value=helper.make_tensor("c", TensorProto.FLOAT, [len(vals)], vals)))
        out_shape = [len(vals)]
    elif kind == "identity":
        src = next(i for i in spec["inputs"] if i["name"] == out["input"])
        out_type = _TYPES[src.get("type", "float")]
        nodes.append(helper.make_node("Identity", [out["input"]], ["out"]))
        out_shape = src["shape"]
    elif kind == "scaled":
        inits.append(helper.make_tensor("k", TensorProto.FLOAT, [], [float(out.get("scale", 1.0))]))
        if "shape" in out:
            nodes.append(helper.make_node("Mul", [out["input"], "k"], ["scaled"]))
            inits.append(helper.make_tensor("to", TensorProto.INT64, [len(out["shape"])], out["shape"]))
            nodes.append(helper.make_node("Reshape", ["scaled", "to"], ["out"]))
            out_shape = out["shape"]
        else:
            nodes.append(helper.make_node("Mul", [out["input"], "k"], ["out"]))
            out_shape = next(i for i in spec["inputs"] if i["name"] == out["input"])["shape"]
    elif kind == "channel":
        c = int(out.get("index", 0))
        inits += [helper.make_tensor("c0", TensorProto.INT64, [1], [c]),
                  helper.make_tensor("c1", TensorProto.INT64, [1], [c + 1]),
                  helper.make_tensor("axis", TensorProto.INT64, [1], [1])]
        nodes.append(helper.make_node("Slice", [out["input"], "c0", "c1", "axis"], ["one"]))
        nodes.append(helper.make_node("Sigmoid", ["one"], ["out"]))
        shape = list(next(i for i in spec["inputs"] if i["name"] == out["input"])["shape"])
        out_shape = shape[:1] + [1] + shape[2:]
    else:
        raise ValueError("unknown output kind " + kind)
    outputs = [] if spec.get("no_output") else [helper.make_tensor_value_info("out", out_type, out_shape)]
    pad = int(spec.get("pad_floats", 0))
    if pad:
        inits.append(helper.make_tensor("pad", TensorProto.FLOAT, [pad], b"\0" * (4 * pad), raw=True))
    graph = helper.make_graph(nodes, "stand_in", inputs, outputs, initializer=inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", spec.get("opset", 13))],
                              producer_name="fennick-tests")
    model.ir_version = 8
    if not spec.get("no_output"):
        onnx.checker.check_model(model)
    return model.SerializeToString()


def write(path, spec):
    data = build(spec)
    with open(path, "wb") as f:
        f.write(data)
    return path


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: onnx_models.py OUT.onnx SPEC-JSON")
    write(sys.argv[1], json.loads(sys.argv[2]))
