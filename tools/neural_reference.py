#!/usr/bin/python3
"""Golden outputs of the model-file layers, computed frame by frame with numpy
in double precision from the layer definitions (Keras layouts, causal
convolutions). Writes one JSON file per model: the model, its input frames
and the expected output frames.

    /usr/bin/python3 tools/neural_reference.py tests/core/neural/fixtures
"""

import json
import os
import sys

import numpy as np

rng = np.random.default_rng(98)


def weights(*shape, scale=0.5):
    return (rng.uniform(-1.0, 1.0, size=shape) * scale).round(6)


def activation(name, x):
    if name in ("", "linear"):
        return x
    if name == "tanh":
        return np.tanh(x)
    if name == "relu":
        return np.maximum(x, 0.0)
    if name == "sigmoid":
        return 1.0 / (1.0 + np.exp(-x))
    if name == "elu":
        return np.where(x > 0.0, x, np.expm1(x))
    if name == "softmax":
        e = np.exp(x - x.max())
        return e / e.sum()
    raise ValueError(name)


class Conv:
    """Causal in time; frames of features x channels."""

    def __init__(self, kernel, bias, dilation, stride=1, padding="valid"):
        self.kernel = np.array(kernel)  # time x features x channels x outputs
        self.bias = np.array(bias)
        self.dilation = dilation
        self.stride = stride
        self.padding = padding
        self.history = []

    def __call__(self, frame):
        kt, kf, _, co = self.kernel.shape
        features = frame.shape[0]
        self.history.append(frame)
        if self.padding == "same":
            out_features = -(-features // self.stride)
            total = max((out_features - 1) * self.stride + kf - features, 0)
            before = total // 2
        else:
            out_features = (features - kf) // self.stride + 1
            before = 0
        y = np.tile(self.bias, (out_features, 1)).astype(float)
        for t in range(kt):
            back = (kt - 1 - t) * self.dilation
            if back >= len(self.history):
                continue
            x = self.history[-1 - back]
            for f in range(out_features):
                for k in range(kf):
                    source = f * self.stride + k - before
                    if 0 <= source < features:
                        y[f] += x[source] @ self.kernel[t, k]
        return y


def run(layers, frames):
    out = []
    for frame in frames:
        x = np.array(frame, dtype=float)
        for step in layers:
            x = step(x)
        out.append(np.ravel(x).tolist())
    return out


def write(folder, name, model, layers, frames):
    data = {"model": model, "inputs": [np.ravel(f).tolist() for f in frames], "outputs": run(layers, frames)}
    with open(os.path.join(folder, name + ".json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def conv1d_model(folder):
    k1, b1 = weights(3, 2, 4), weights(4)
    k2, b2 = weights(2, 4, 1), weights(1)
    model = {"in_shape": [None, None, 2], "layers": [
        {"type": "conv1d", "activation": "tanh", "shape": [None, None, 4], "kernel_size": [3], "dilation": [2],
         "weights": [k1.tolist(), b1.tolist()]},
        {"type": "conv1d", "activation": "", "shape": [None, None, 1], "kernel_size": [2], "dilation": [1],
         "weights": [k2.tolist(), b2.tolist()]}]}
    c1 = Conv(k1[:, None], b1, 2)
    c2 = Conv(k2[:, None], b2, 1)
    layers = [lambda x: x[None, :], c1, np.tanh, c2]
    frames = [weights(2, scale=1.0) for _ in range(12)]
    write(folder, "conv1d", model, layers, frames)


def conv2d_model(folder):
    k, b = weights(2, 3, 2, 3), weights(3)
    model = {"in_shape": [None, None, 6, 2], "layers": [
        {"type": "conv2d", "activation": "elu", "shape": [None, None, 4, 3], "kernel_size": [2, 3],
         "dilation": [2, 1], "strides": [1, 1], "padding": "valid", "weights": [k.tolist(), b.tolist()]},
        {"type": "conv2d", "activation": "", "shape": [None, None, 2, 3], "kernel_size": [1, 3],
         "dilation": 1, "strides": 2, "padding": "same",
         "weights": [(k2 := weights(1, 3, 3, 3)).tolist(), (b2 := weights(3)).tolist()]}]}
    c1 = Conv(k, b, 2)
    c2 = Conv(k2, b2, 1, stride=2, padding="same")
    layers = [lambda x: x.reshape(6, 2), c1, lambda x: activation("elu", x), c2]
    frames = [weights(12, scale=1.0) for _ in range(8)]
    write(folder, "conv2d", model, layers, frames)


def prelu_batchnorm_model(folder):
    kd, bd = weights(3, 4), weights(4)
    alpha = weights(4)
    gamma, beta, mean = weights(4), weights(4), weights(4)
    variance = rng.uniform(0.2, 2.0, size=4).round(6)
    model = {"in_shape": [None, None, 3], "layers": [
        {"type": "dense", "activation": "", "shape": [None, None, 4], "weights": [kd.tolist(), bd.tolist()]},
        {"type": "prelu", "shape": [None, None, 4], "weights": [alpha.tolist()]},
        {"type": "batchnorm", "activation": "softmax", "shape": [None, None, 4], "epsilon": 0.01,
         "weights": [gamma.tolist(), beta.tolist(), mean.tolist(), variance.tolist()]}]}
    layers = [lambda x: x @ kd + bd,
              lambda x: np.where(x > 0.0, x, alpha * x),
              lambda x: gamma * (x - mean) / np.sqrt(variance + 0.01) + beta,
              lambda x: activation("softmax", x)]
    frames = [weights(3, scale=2.0) for _ in range(6)]
    write(folder, "prelu_batchnorm", model, layers, frames)


def batchnorm2d_model(folder):
    k, b = weights(1, 2, 1, 2), weights(2)
    gamma, beta, mean = weights(2), weights(2), weights(2)
    variance = rng.uniform(0.2, 2.0, size=2).round(6)
    model = {"in_shape": [None, None, 4, 1], "layers": [
        {"type": "conv2d", "activation": "", "shape": [None, None, 3, 2], "kernel_size": [1, 2],
         "dilation": [1, 1], "strides": [1, 1], "padding": "valid", "weights": [k.tolist(), b.tolist()]},
        {"type": "batchnorm2d", "activation": "relu", "shape": [None, None, 3, 2], "epsilon": 0.001,
         "weights": [gamma.tolist(), beta.tolist(), mean.tolist(), variance.tolist()]}]}
    c = Conv(k, b, 1)
    layers = [lambda x: x.reshape(4, 1), c,
              lambda x: gamma * (x - mean) / np.sqrt(variance + 0.001) + beta,
              lambda x: np.maximum(x, 0.0)]
    frames = [weights(4, scale=1.0) for _ in range(5)]
    write(folder, "batchnorm2d", model, layers, frames)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "tests/core/neural/fixtures"
    os.makedirs(folder, exist_ok=True)
    conv1d_model(folder)
    conv2d_model(folder)
    prelu_batchnorm_model(folder)
    batchnorm2d_model(folder)
